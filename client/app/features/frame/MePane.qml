// The Me tab: the account, signing out, and the settings screens.
import QtQuick
import Plix.App
import "../../components"

Item {
    objectName: "mePane"

    PaneTitle { id: title; text: I18n.text("tabs.me", I18n.revision) }

    Card {
        id: account
        anchors.top: title.bottom
        anchors.topMargin: 24
        anchors.left: parent.left
        anchors.leftMargin: 28
        width: Math.min(460, parent.width - 56)
        height: body.implicitHeight + 48

        Column {
            id: body
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 24
            spacing: 20

            Row {
                spacing: 16
                Avatar {
                    name: Auth.userNo
                    size: 56
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Text {
                        text: I18n.text("frame.account", I18n.revision)
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        font.family: Theme.monoFont
                        font.pixelSize: 12
                    }
                    Text {
                        objectName: "signedInAs"
                        text: I18n.text("home.signedInAs", I18n.revision).arg(Auth.userNo)
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.family: Theme.monoMediumFont
                        font.pixelSize: 15
                    }
                }
            }
            PlixButton {
                objectName: "signOut"
                width: parent.width
                variant: "secondary"
                text: I18n.text("home.signOut", I18n.revision)
                onClicked: App.confirmSignOut()
            }
        }
    }

    Card {
        anchors.top: account.bottom
        anchors.topMargin: 16
        anchors.left: account.left
        width: account.width
        height: settings.implicitHeight + 16

        Column {
            id: settings
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.topMargin: 8

            Repeater {
                model: [{ key: "notify.title", path: "/settings/notifications" },
                        { key: "privateMode.title", path: "/settings/private-mode" },
                        { key: "desktopLogin.title", path: "/settings/desktop-login" }]
                ListRow {
                    required property var modelData
                    objectName: "meLink-" + modelData.path
                    width: parent.width
                    title: I18n.text(modelData.key, I18n.revision)
                    onClicked: Nav.push(modelData.path)
                }
            }
        }
    }
}
