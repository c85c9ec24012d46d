// The reactions under a message, at most three rows of pills; the user's
// own are marked, and a click adds or takes back that reaction.
import QtQuick
import Plix.App

Item {
    id: pills
    objectName: "reactionPills"
    required property var reactions
    signal toggled(string type)

    readonly property int pillHeight: 26
    readonly property int rows: 3
    implicitWidth: flow.implicitWidth
    implicitHeight: Math.min(flow.implicitHeight, rows * pillHeight + (rows - 1) * flow.spacing)
    clip: true

    Flow {
        id: flow
        width: pills.width > 0 ? pills.width : 320
        spacing: 6
        Repeater {
            model: pills.reactions
            Rectangle {
                required property var modelData
                objectName: "pill." + modelData.type
                width: content.implicitWidth + 16
                height: pills.pillHeight
                radius: height / 2
                color: modelData.mine ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18) : Theme.field
                border.color: modelData.mine ? Theme.accent : Theme.border
                Accessible.role: Accessible.Button
                Accessible.name: modelData.type + " " + modelData.count
                Row {
                    id: content
                    anchors.centerIn: parent
                    spacing: 4
                    ReactionGlyph {
                        anchors.verticalCenter: parent.verticalCenter
                        emoji: modelData.emoji
                        assetUrl: modelData.assetUrl
                        size: 16
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.count
                        textFormat: Text.PlainText
                        color: modelData.mine ? Theme.accent : Theme.textMuted
                        font.family: Theme.monoMediumFont
                        font.pixelSize: 12
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: pills.toggled(modelData.type)
                }
            }
        }
    }
}
