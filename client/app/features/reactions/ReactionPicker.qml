// Every reaction the catalog offers, in its order.
import QtQuick
import Plix.App

Rectangle {
    id: picker
    objectName: "reactionPicker"
    signal picked(string type)
    signal closed()

    readonly property int columns: 6
    implicitWidth: columns * 40 + 24
    implicitHeight: title.height + grid.implicitHeight + 36
    radius: 14
    color: Theme.surfaceRaised
    border.color: Theme.border
    focus: true
    Keys.onEscapePressed: picker.closed()
    Component.onCompleted: Reactions.ensureCatalog()

    Text {
        id: title
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 12
        text: I18n.text("reactions.pickerTitle", I18n.revision)
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.family: Theme.monoMediumFont
        font.pixelSize: 12
    }
    Grid {
        id: grid
        anchors.top: title.bottom
        anchors.topMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        columns: picker.columns
        Repeater {
            model: Reactions.allReactions
            Rectangle {
                required property var modelData
                objectName: "pickerReaction." + modelData.type
                width: 40
                height: 40
                radius: 10
                color: mouse.containsMouse ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.14) : "transparent"
                Accessible.role: Accessible.Button
                Accessible.name: modelData.label
                ReactionGlyph {
                    anchors.centerIn: parent
                    emoji: modelData.emoji
                    assetUrl: modelData.assetUrl
                    size: 26
                }
                MouseArea {
                    id: mouse
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: picker.picked(modelData.type)
                }
            }
        }
    }
}
