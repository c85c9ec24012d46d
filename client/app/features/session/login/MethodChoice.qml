// The overseas method choice.
import QtQuick
import Plix.App
import "../../../components"

Column {
    spacing: 16

    Text {
        text: I18n.text("login.welcome", I18n.revision)
        textFormat: Text.PlainText
        color: Theme.text
        font.family: Theme.pixelFont
        font.pixelSize: 20
    }

    PlixButton {
        objectName: "continueWithEmail"
        width: parent.width
        text: I18n.text("login.continueWithEmail", I18n.revision)
        focus: true
        onClicked: SignIn.chooseEmail()
    }

    PlixButton {
        objectName: "continueWithGoogle"
        width: parent.width
        visible: GoogleSignIn.available
        enabled: !GoogleSignIn.running
        variant: "secondary"
        text: GoogleSignIn.running ? I18n.text("login.desktopWaiting", I18n.revision)
                                   : I18n.text("login.continueWithGoogle", I18n.revision)
        onClicked: GoogleSignIn.start()
    }

    TextLink {
        objectName: "cancelGoogle"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: GoogleSignIn.running
        text: I18n.text("login.desktopCancel", I18n.revision)
        font.pixelSize: 13
        onActivated: GoogleSignIn.cancel()
    }

    Rectangle {
        objectName: "googleUnavailable"
        width: parent.width
        visible: GoogleSignIn.unavailable
        height: note.implicitHeight + 24
        radius: 12
        color: Theme.surfaceRaised
        border.width: 1
        border.color: Theme.border
        Text {
            id: note
            anchors.fill: parent
            anchors.margins: 12
            text: I18n.text("login.googleUnavailable", I18n.revision)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.textMuted
            font.family: Theme.monoFont
            font.pixelSize: 12
        }
    }

    TextLink {
        objectName: "continueWithPhone"
        anchors.horizontalCenter: parent.horizontalCenter
        text: I18n.text("login.continueWithPhone", I18n.revision)
        font.pixelSize: 14
        onActivated: SignIn.choosePhone()
    }
}
