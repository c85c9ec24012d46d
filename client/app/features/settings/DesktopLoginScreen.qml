// "/settings/desktop-login": whether the desktop (or web) client of the
// account is signed in, and "Mute phone" meanwhile. The status is the
// DesktopLoginView's, the switch the notification settings'.
import QtQuick
import Plix.App
import "../.."
import "../../components"

Rectangle {
    id: screen
    objectName: "desktopLoginScreen"
    color: Theme.background
    // This screen's own view-models, destroyed with it.
    readonly property var status: Settings.openDesktopLogin(screen)
    readonly property var view: Settings.openNotifications(screen)

    Component.onCompleted: view.refresh()

    Column {
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: 32
        width: Math.min(560, parent.width - 48)
        spacing: 20

        SettingsTitle {
            title: I18n.text("desktopLogin.title", I18n.revision)
        }

        Card {
            width: parent.width
            height: statusText.implicitHeight + 32
            Text {
                id: statusText
                objectName: "desktopLoginStatus"
                anchors.fill: parent
                anchors.margins: 16
                anchors.leftMargin: 20
                text: I18n.text(status.statusKey, I18n.revision)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.text
                font.family: Theme.monoFont
                font.pixelSize: 14
            }
        }

        LoadingDots {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: view.loading && !view.ready
        }

        Card {
            width: parent.width
            height: muteRow.implicitHeight + 24
            visible: view.ready
            ToggleRow {
                id: muteRow
                objectName: "desktopMutePhone"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 12
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                enabled: view.switchesEnabled
                title: I18n.text("desktopLogin.mutePhone", I18n.revision)
                hint: I18n.text("desktopLogin.mutePhoneHint", I18n.revision)
                checked: view.mutePhone
                onToggled: (on) => view.set("mutePhone", on)
            }
        }

        Text {
            objectName: "desktopLoginLoadFailed"
            width: parent.width
            visible: view.loadFailed && !view.ready
            text: I18n.text("notify.loadFailed", I18n.revision)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.danger
            font.family: Theme.monoFont
            font.pixelSize: 12
        }
        PlixButton {
            visible: view.loadFailed && !view.ready && !view.loading
            variant: "secondary"
            text: I18n.text("common.retry", I18n.revision)
            onClicked: view.refresh()
        }
    }
}
