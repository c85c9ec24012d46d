// "/settings/notifications": the account's notification switches. Every
// change goes through its NotificationSettingsView, which holds the rules.
import QtQuick
import Plix.App
import "../.."
import "../../components"

Rectangle {
    id: screen
    objectName: "notificationsScreen"
    color: Theme.background
    // This screen's own view-model, destroyed with it.
    readonly property var view: Settings.openNotifications(screen)

    Component.onCompleted: view.refresh()

    Column {
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: 32
        width: Math.min(560, parent.width - 48)
        spacing: 20

        SettingsTitle {
            title: I18n.text("notify.title", I18n.revision)
        }

        LoadingDots {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: view.loading && !view.ready
        }

        Card {
            width: parent.width
            height: rows.implicitHeight + 24
            visible: view.ready

            Column {
                id: rows
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 12
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                enabled: view.switchesEnabled

                ToggleRow {
                    objectName: "notifyMessages"
                    width: parent.width
                    title: I18n.text("notify.messages", I18n.revision)
                    hint: I18n.text("notify.messagesHint", I18n.revision)
                    checked: view.messages
                    onToggled: (on) => view.set("messages", on)
                }
                Rectangle { width: parent.width; height: 1; color: Theme.border }
                ToggleRow {
                    objectName: "notifyFriends"
                    width: parent.width
                    title: I18n.text("notify.friends", I18n.revision)
                    hint: I18n.text("notify.friendsHint", I18n.revision)
                    checked: view.friends
                    onToggled: (on) => view.set("friends", on)
                }
                Rectangle { width: parent.width; height: 1; color: Theme.border; visible: view.withDocks }
                ToggleRow {
                    width: parent.width
                    visible: view.withDocks
                    title: I18n.text("notify.docks", I18n.revision)
                    hint: I18n.text("notify.docksHint", I18n.revision)
                    checked: view.docks
                    onToggled: (on) => view.set("docks", on)
                }
            }
        }

        // This device's own setting: shown only where the desktop plays it.
        Card {
            width: parent.width
            height: soundRow.implicitHeight + 24
            visible: DesktopNotify.onDesktop

            ToggleRow {
                id: soundRow
                objectName: "notifySound"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                title: I18n.text("desktopNotify.soundTitle", I18n.revision)
                hint: I18n.text("desktopNotify.soundHint", I18n.revision)
                checked: DesktopNotify.soundEnabled
                onToggled: (on) => DesktopNotify.soundEnabled = on
            }
        }

        Repeater {
            model: view.ready ? ["notify.contentNote", "notify.remindersNote"] : []
            Text {
                required property string modelData
                width: parent.width
                text: I18n.text(modelData, I18n.revision)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textMuted
                font.family: Theme.monoFont
                font.pixelSize: 12
            }
        }

        Text {
            objectName: "notifyLoadFailed"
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
