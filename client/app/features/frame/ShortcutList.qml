// The Me tab's list of every key the client answers to, from the same table
// the window binds.
import QtQuick
import Plix.App
import "../../components"

Card {
    id: card
    objectName: "shortcutList"
    height: list.implicitHeight + 24

    Column {
        id: list
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        Accessible.role: Accessible.List
        Accessible.name: heading.text

        Text {
            id: heading
            leftPadding: 12
            bottomPadding: 4
            text: I18n.text("shortcuts.title", I18n.revision)
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.family: Theme.monoFont
            font.pixelSize: 12
        }
        Repeater {
            model: Shortcuts.entries
            Item {
                required property var modelData
                width: list.width
                height: 34
                Accessible.role: Accessible.ListItem
                Accessible.name: keys.text + ": " + label.text
                Text {
                    id: label
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.right: keys.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: I18n.text(modelData.labelKey, I18n.revision)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.text
                    font.family: Theme.monoFont
                    font.pixelSize: 13
                }
                Text {
                    id: keys
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.sequence
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    font.family: Theme.monoMediumFont
                    font.pixelSize: 13
                }
            }
        }
    }
}
