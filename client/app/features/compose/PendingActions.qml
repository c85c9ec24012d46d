// What a pending row shows under the echo: its state, and Retry (only where
// the failure allows it) and Discard once it failed.
import QtQuick
import Plix.App
import "../../components"

Row {
    id: actions

    required property string clientMessageId
    required property string sendState   // "sending", "uploading" or "failed"
    required property bool retryable
    property string failureText: ""

    spacing: 8

    Text {
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        color: actions.sendState === "failed" ? Theme.danger : Theme.textMuted
        font.family: Theme.monoFont
        font.pixelSize: 12
        text: actions.sendState === "failed" ? actions.failureText
            : I18n.text(actions.sendState === "uploading" ? "compose.uploading" : "compose.sending", I18n.revision)
    }
    PlixButton {
        objectName: "pendingRetry"
        visible: actions.sendState === "failed" && actions.retryable
        compact: true
        variant: "secondary"
        text: I18n.text("compose.retry", I18n.revision)
        onClicked: Compose.retry(actions.clientMessageId)
    }
    PlixButton {
        objectName: "pendingDiscard"
        visible: actions.sendState === "failed"
        compact: true
        variant: "ghost"
        text: I18n.text("compose.discard", I18n.revision)
        onClicked: Compose.discard(actions.clientMessageId)
    }
}
