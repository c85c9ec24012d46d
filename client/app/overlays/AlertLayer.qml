// The alert dialog: one at a time over a scrim, built while it shows.
// Escape dismisses; Enter confirms unless the confirming button is
// destructive (then Tab reaches it and Enter presses it); the screen behind
// takes no focus meanwhile.
import QtQuick
import Plix.App
import "../components"

Rectangle {
    id: layer
    color: Theme.scrim
    Component.onCompleted: dialog.forceActiveFocus()

    function confirm() {
        const last = Alerts.buttons.length - 1
        if (last >= 0 && last !== Alerts.destructiveIndex)
            Alerts.answer(last)
    }

    MouseArea { anchors.fill: parent } // modal

    Card {
        id: dialog
        objectName: "alertDialog"
        anchors.centerIn: parent
        width: 360
        height: body.implicitHeight + 48
        focus: true
        Keys.onEscapePressed: Alerts.answer(-1)
        Keys.onReturnPressed: layer.confirm()
        Keys.onEnterPressed: layer.confirm()
        Accessible.role: Accessible.Dialog
        Accessible.name: Alerts.title

        Column {
            id: body
            anchors.fill: parent
            anchors.margins: 24
            spacing: 12

            Text {
                width: parent.width
                text: Alerts.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.text
                font.family: Theme.pixelFont
                font.pixelSize: 18
            }
            Text {
                width: parent.width
                text: Alerts.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textMuted
                font.family: Theme.monoFont
                font.pixelSize: 14
                lineHeight: 1.3
            }
            Item { width: 1; height: 8 }
            Row {
                anchors.right: parent.right
                spacing: 10
                Repeater {
                    model: Alerts.buttons
                    PlixButton {
                        required property string modelData
                        required property int index
                        objectName: "alertButton" + index
                        compact: true
                        text: modelData
                        variant: index === Alerts.destructiveIndex ? "danger"
                               : (index === Alerts.buttons.length - 1 ? "primary" : "secondary")
                        onClicked: Alerts.answer(index)
                    }
                }
            }
        }
    }
}
