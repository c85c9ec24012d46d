// "/settings/private-mode": the master switch and each protection. Every
// change goes through its PrivateModeView, which holds the version checks.
import QtQuick
import Plix.App
import "../../components"

Rectangle {
    id: screen
    objectName: "privateModeScreen"
    color: Theme.background
    // This screen's own view-model, destroyed with it.
    readonly property var view: Privacy.openScreen(screen)

    Component.onCompleted: view.refresh()

    Column {
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: 32
        width: Math.min(560, parent.width - 48)
        spacing: 20

        SettingsTitle {
            title: I18n.text("privateMode.title", I18n.revision)
        }

        Card {
            width: parent.width
            height: rows.implicitHeight + 24

            Column {
                id: rows
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 12
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                enabled: view.ready && !view.saving

                ToggleRow {
                    objectName: "privateModeMaster"
                    width: parent.width
                    title: I18n.text("privateMode.master", I18n.revision)
                    hint: I18n.text("privateMode.masterHint", I18n.revision)
                    checked: view.enabled
                    onToggled: (on) => view.setEnabled(on)
                }
                Rectangle { width: parent.width; height: 1; color: Theme.border }
                ToggleRow {
                    width: parent.width
                    visible: view.withSocial
                    title: I18n.text("privateMode.socialHidden", I18n.revision)
                    checked: view.socialHidden
                    onToggled: (on) => view.setProtection("socialHidden", on)
                }
                ToggleRow {
                    width: parent.width
                    title: I18n.text("privateMode.oysterDisabled", I18n.revision)
                    checked: view.oysterDisabled
                    onToggled: (on) => view.setProtection("oysterDisabled", on)
                }
                ToggleRow {
                    width: parent.width
                    title: I18n.text("privateMode.numberSearchDisabled", I18n.revision)
                    checked: view.numberSearchDisabled
                    onToggled: (on) => view.setProtection("numberSearchDisabled", on)
                }
            }
        }

        // Not one of the protections the master switch covers.
        Card {
            width: parent.width
            height: notifications.implicitHeight + 24

            ToggleRow {
                id: notifications
                objectName: "hideMessageDetails"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 12
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                enabled: view.ready && !view.saving
                title: I18n.text("privateMode.hideMessageDetails", I18n.revision)
                checked: view.hideMessageDetails
                onToggled: (on) => view.setProtection("hideMessageDetails", on)
            }
        }

        Text {
            objectName: "privateModeError"
            width: parent.width
            visible: text.length > 0
            text: view.errorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.danger
            font.family: Theme.monoFont
            font.pixelSize: 12
        }
        PlixButton {
            visible: view.failed && !view.saving
            variant: "secondary"
            text: I18n.text("common.retry", I18n.revision)
            onClicked: view.refresh()
        }
    }
}
