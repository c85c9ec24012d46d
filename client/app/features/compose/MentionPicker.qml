// "Select someone to mention": the group's participants in picker order, the
// agent marked "AI". Built by the chat screen while it shows.
import QtQuick
import Plix.App
import "../../components"

Card {
    id: picker

    // [{participantId, label, agent}]
    required property var people
    signal picked(string label)
    signal dismissed()

    width: 280
    height: Math.min(list.contentHeight, 320) + title.height + 32
    focus: true
    Keys.onEscapePressed: picker.dismissed()
    Accessible.role: Accessible.List
    Accessible.name: title.text

    Text {
        id: title
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        text: I18n.text("compose.mentionTitle", I18n.revision)
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.family: Theme.monoFont
        font.pixelSize: 12
    }

    ListView {
        id: list
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: title.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 8
        clip: true
        model: picker.people
        delegate: Rectangle {
            id: entry
            required property var modelData
            width: ListView.view.width
            height: 36
            radius: 8
            color: hover.containsMouse ? Theme.surfaceRaised : "transparent"
            Text {
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.leftMargin: 8
                text: entry.modelData.label
                textFormat: Text.PlainText
                color: Theme.text
                font.family: Theme.monoFont
                font.pixelSize: 14
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                anchors.right: parent.right
                anchors.rightMargin: 8
                visible: entry.modelData.agent
                text: I18n.text("compose.mentionAgent", I18n.revision)
                textFormat: Text.PlainText
                color: Theme.accent
                font.family: Theme.monoMediumFont
                font.pixelSize: 11
            }
            MouseArea {
                id: hover
                anchors.fill: parent
                hoverEnabled: true
                onClicked: picker.picked(entry.modelData.label)
            }
        }
    }
}
