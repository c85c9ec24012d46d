// The quick reaction row of a message's menu: the user's six (recent first,
// then the catalog) and "More reactions", which opens the full picker.
import QtQuick
import Plix.App

Rectangle {
    id: row
    objectName: "quickReactions"
    signal picked(string type)
    signal moreRequested()

    implicitWidth: items.implicitWidth + 12
    implicitHeight: 44
    radius: 22
    color: Theme.surfaceRaised
    border.color: Theme.border
    Component.onCompleted: Reactions.ensureCatalog()

    Row {
        id: items
        anchors.centerIn: parent
        spacing: 2
        Repeater {
            model: Reactions.quickReactions
            Rectangle {
                required property var modelData
                objectName: "quickReaction." + modelData.type
                width: 36
                height: 36
                radius: 18
                color: mouse.containsMouse ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.14) : "transparent"
                Accessible.role: Accessible.Button
                Accessible.name: modelData.label
                ReactionGlyph {
                    anchors.centerIn: parent
                    emoji: modelData.emoji
                    assetUrl: modelData.assetUrl
                    size: 24
                }
                MouseArea {
                    id: mouse
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: row.picked(modelData.type)
                }
            }
        }
        Rectangle {
            objectName: "moreReactions"
            width: 36
            height: 36
            radius: 18
            color: moreMouse.containsMouse ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.14) : "transparent"
            Accessible.role: Accessible.Button
            Accessible.name: I18n.text("reactions.more", I18n.revision)
            Text {
                anchors.centerIn: parent
                text: "+"
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.family: Theme.monoMediumFont
                font.pixelSize: 20
            }
            MouseArea {
                id: moreMouse
                anchors.fill: parent
                hoverEnabled: true
                onClicked: row.moreRequested()
            }
        }
    }
}
