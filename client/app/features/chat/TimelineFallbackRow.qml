// A plain stand-in for the timeline's row: the same required properties as
// the row components, showing who, when, the kind and the text as plain text.
import QtQuick
import Plix.App

Item {
    id: row
    required property string messageId
    required property string clientMessageId
    required property string kind
    required property string text
    required property string senderName
    required property string senderAvatar
    required property string senderRole
    required property bool mine
    required property bool showSender
    required property string timeText
    required property double sentAt
    required property var media
    required property var card
    required property var reactions
    required property var quote
    required property string sendState
    required property real uploadProgress
    required property bool retryable
    required property bool highlighted
    required property bool edited

    signal menuRequested(string messageId, point at)

    implicitHeight: line.implicitHeight + 12
    height: implicitHeight

    Rectangle {
        anchors.fill: parent
        visible: row.highlighted
        color: Theme.accent
        opacity: 0.15
    }

    Text {
        id: line
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        readonly property bool centred: row.kind === "timeLabel" || row.kind === "system" || row.kind === "recalled"
                                        || row.kind === "divider"
        horizontalAlignment: centred ? Text.AlignHCenter : (row.mine ? Text.AlignRight : Text.AlignLeft)
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        color: row.kind === "divider" ? Theme.accent : (centred ? Theme.textMuted : Theme.text)
        font.pixelSize: row.kind === "timeLabel" ? 11 : 14
        text: {
            if (centred)
                return row.text
            const who = row.showSender ? row.senderName + "  " : ""
            const body = row.kind === "text" ? row.text : "[" + row.kind + "] " + (row.kind === "markdown" ? "" : row.text)
            return who + body + (row.sendState.length > 0 ? "  · " + row.sendState : "")
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onPressed: mouse => row.menuRequested(row.messageId, Qt.point(mouse.x, mouse.y))
    }
}
