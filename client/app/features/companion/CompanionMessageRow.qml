// A stand-in row of the companion chat until the chat's message row is
// shared: the sender, the text and the send state, as plain text. It takes
// the timeline's role names.
import QtQuick
import Plix.App
import "../../components"

Item {
    id: row
    required property string messageId
    required property string clientMessageId
    required property string text
    required property string senderName
    required property bool mine
    required property bool showSender
    required property string timeText
    required property string sendState
    required property bool retryable
    signal retryRequested(string clientMessageId)

    implicitHeight: bubble.height + (row.showSender ? name.height + 4 : 0)
    height: implicitHeight

    Text {
        id: name
        visible: row.showSender
        anchors.left: row.mine ? undefined : parent.left
        anchors.right: row.mine ? parent.right : undefined
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        text: row.senderName
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pixelSize: 12
    }

    Rectangle {
        id: bubble
        y: row.showSender ? name.height + 4 : 0
        anchors.left: row.mine ? undefined : parent.left
        anchors.right: row.mine ? parent.right : undefined
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        width: Math.min(body.implicitWidth, row.width * 0.7) + 24
        height: body.height + meta.height + 20
        radius: 14
        color: row.mine ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16) : Theme.surfaceRaised
        opacity: row.sendState === "sending" ? 0.7 : 1

        Text {
            id: body
            x: 12
            y: 10
            width: Math.min(implicitWidth, row.width * 0.7)
            text: row.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.text
            font.pixelSize: 14
        }
        Text {
            id: meta
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.top: body.bottom
            anchors.topMargin: 2
            text: row.sendState === "failed" ? I18n.text("companion.failed", I18n.revision)
                : row.sendState === "sending" ? I18n.text("companion.sending", I18n.revision)
                : row.timeText
            textFormat: Text.PlainText
            color: row.sendState === "failed" ? Theme.danger : Theme.textMuted
            font.pixelSize: 11
        }
    }

    TextLink {
        visible: row.retryable
        anchors.right: bubble.left
        anchors.rightMargin: 8
        anchors.verticalCenter: bubble.verticalCenter
        text: I18n.text("common.retry", I18n.revision)
        onActivated: row.retryRequested(row.clientMessageId)
    }
}
