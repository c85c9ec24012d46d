// "/login": the method choice, the e-mail and phone forms and the code step,
// on one card. Every rule is SignIn's; this only lays it out.
import QtQuick
import Plix.App
import Plix.Shell
import "../.."
import "../../components"
import "login"

Rectangle {
    id: screen
    objectName: "loginScreen"
    color: Theme.background
    focus: true
    Keys.onEscapePressed: SignIn.back()
    // The shell is asked on every showing; leaving cancels a browser sign-in.
    Component.onCompleted: GoogleSignIn.screenShown()
    Component.onDestruction: GoogleSignIn.screenLeft()

    // Sand and sea: two soft shapes behind the card.
    Rectangle {
        width: parent.width * 0.9
        height: width
        radius: width / 2
        x: -width * 0.45
        y: parent.height - height * 0.35
        color: "#2EC4B6"
        opacity: Theme.dark ? 0.08 : 0.12
    }
    Rectangle {
        width: 220
        height: 220
        radius: 110
        x: parent.width - 150
        y: -70
        color: Theme.sun
        opacity: Theme.dark ? 0.06 : 0.35
    }

    Card {
        id: card
        anchors.centerIn: parent
        width: Math.min(420, parent.width - 48)
        height: content.implicitHeight + 72

        Column {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 36
            spacing: 28

            Row {
                spacing: 14
                Item {
                    width: 48
                    height: 48
                    LogoMark {
                        scale: 48 / 112
                        transformOrigin: Item.TopLeft
                    }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Text {
                        text: "PLIX"
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.family: Theme.pixelFont
                        font.bold: true
                        font.pixelSize: 26
                    }
                    Text {
                        text: I18n.text("login.subtitle", I18n.revision)
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        font.family: Theme.monoFont
                        font.pixelSize: 12
                    }
                }
            }

            Loader {
                id: step
                objectName: "loginStep"
                width: parent.width
                focus: true
                sourceComponent: {
                    switch (SignIn.step) {
                    case SignIn.EmailForm: return emailForm
                    case SignIn.PhoneForm: return phoneForm
                    case SignIn.Code: return codeStep
                    default: return methodChoice
                    }
                }
            }

            Text {
                objectName: "loginError"
                width: parent.width
                visible: SignIn.errorText.length > 0
                text: SignIn.errorText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.danger
                font.family: Theme.monoFont
                font.pixelSize: 13
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
        }
    }

    LegalLine {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 28
        onTermsActivated: DesktopShell.openExternalUrl(App.termsUrl())
        onPrivacyActivated: DesktopShell.openExternalUrl(App.privacyUrl())
    }

    Component { id: methodChoice; MethodChoice {} }
    Component { id: emailForm; EmailForm {} }
    Component { id: phoneForm; PhoneForm {} }
    Component { id: codeStep; CodeStep {} }
}
