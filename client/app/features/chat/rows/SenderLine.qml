// The sender's name over the first bubble of a run; an agent's carries a tag.
import QtQuick
import Plix.App

Row {
    id: sender
    required property string name
    required property string role
    spacing: 6

    Text {
        objectName: "senderName"
        text: sender.name
        textFormat: Text.PlainText
        elide: Text.ElideRight
        width: Math.min(implicitWidth, 280)
        color: Theme.textMuted
        font.family: Theme.monoMediumFont
        font.pixelSize: 12
    }
    // Made only for an agent: most senders never show it.
    Loader {
        active: sender.role === "agent"
        visible: active
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: Rectangle {
            width: agentTag.implicitWidth + 8
            height: 14
            radius: 4
            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16)
            Text {
                id: agentTag
                anchors.centerIn: parent
                text: I18n.text("chatRow.agentTag", I18n.revision)
                textFormat: Text.PlainText
                color: Theme.accent
                font.family: Theme.monoMediumFont
                font.pixelSize: 9
            }
        }
    }
}
