// The chat's text field: Enter sends, Shift+Enter starts a new line, and
// nothing is sent while an input method is composing. The draft is kept per
// conversation; a text another screen left for this conversation is put in.
// With an attachment tray, its photos and videos go with the text (the text
// as their caption), and a pasted image or file goes to the tray. A reply
// chosen in the chat shows above the field until it is sent or dropped
// (the close button, or Escape).
import QtQuick
import QtQuick.Controls.Basic as Controls
import Plix.App
import "../../components"

Rectangle {
    id: composer

    required property string conversationId
    // Labels the mention picker offers; empty outside groups.
    property var mentionLabels: []
    // The conversation's reply target (Compose.replyTarget), empty without one.
    property var reply: Compose.replyTarget(composer.conversationId)
    readonly property bool replying: composer.reply.messageId !== undefined
    // The quoted sender's label while a quote is chosen (its mention leads the
    // text), empty without one.
    readonly property string quoteLabel: composer.reply.mentionLabel ?? ""
    property string appliedQuoteLabel: ""
    // The conversation the field was last showing: leaving it drops its reply.
    property string shownConversation: ""
    // The screen's AttachmentTrayView, or null.
    property var attachments: null
    // Buttons the screen puts left of the field (attach, stickers, voice).
    property alias tools: toolRow.data
    onQuoteLabelChanged: {
        field.text = Compose.applyQuoteMention(field.text, composer.appliedQuoteLabel, composer.quoteLabel)
        composer.appliedQuoteLabel = composer.quoteLabel
        field.cursorPosition = field.text.length
    }
    signal sent(string clientMessageId)
    signal mentionRequested(int at)

    implicitHeight: Math.min(Math.max(field.implicitHeight, 40), 160) + 24 + replyBar.height + replyBar.anchors.topMargin
    color: Theme.surface
    border.color: Theme.border
    border.width: 1
    radius: 14

    property string lastText: ""

    readonly property bool hasAttachments: composer.attachments !== null && composer.attachments.count > 0

    function submit() {
        const id = Compose.sendWithAttachments(composer.conversationId, field.text, composer.attachments)
        if (id === "")
            return
        field.clear()
        composer.sent(id)
    }
    // Called by the picker: the label and a blank go right behind the at sign.
    function pickMention(at, label) {
        const edit = Compose.insertMention(field.text, at, label)
        field.text = edit.text
        field.cursorPosition = edit.cursor
    }

    function focusField() {
        field.forceActiveFocus()
    }

    Component.onCompleted: {
        const prefill = Compose.takePrefill(composer.conversationId)
        field.text = prefill !== "" ? prefill : Compose.draft(composer.conversationId)
        field.cursorPosition = field.text.length
        composer.lastText = field.text
        composer.shownConversation = composer.conversationId
    }
    Component.onDestruction: Compose.chatClosed(composer.conversationId)
    onConversationIdChanged: {
        if (composer.shownConversation.length > 0 && composer.shownConversation !== composer.conversationId)
            Compose.chatClosed(composer.shownConversation)
        composer.shownConversation = composer.conversationId
        composer.reply = Compose.replyTarget(composer.conversationId)
    }

    Connections {
        target: Compose
        function onReplyTargetChanged(id) {
            if (id === composer.conversationId)
                composer.reply = Compose.replyTarget(id)
        }
        // A send with attachments that could not leave gives its text back.
        function onDraftRestored(id, text) {
            if (id === composer.conversationId && field.text.length === 0) {
                field.text = text
                field.cursorPosition = field.text.length
            }
        }
    }

    Loader {
        id: replyBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: active ? 8 : 0
        anchors.leftMargin: 12
        anchors.rightMargin: 8
        height: active && item ? (item as Item).implicitHeight : 0
        active: composer.replying
        sourceComponent: ReplyBar {
            objectName: "replyBar"
            senderName: composer.reply.senderName ?? ""
            preview: composer.reply.preview ?? ""
            onCloseRequested: {
                Compose.clearReplyTarget(composer.conversationId)
                field.forceActiveFocus()
            }
        }
    }

    Row {
        id: toolRow
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.leftMargin: 8
        anchors.bottomMargin: 12
        spacing: 2
    }

    Controls.ScrollView {
        anchors.left: toolRow.right
        anchors.right: sendButton.left
        anchors.top: replyBar.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 12

        Controls.TextArea {
            id: field
            objectName: "composerField"
            focus: true
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            color: Theme.text
            font.family: Theme.monoFont
            font.pixelSize: 15
            placeholderText: I18n.text("compose.placeholder", I18n.revision)
            placeholderTextColor: Theme.textMuted
            background: null
            Accessible.name: I18n.text("compose.placeholder", I18n.revision)

            Keys.onPressed: (event) => {
                // Escape drops the reply first.
                if (event.key === Qt.Key_Escape) {
                    if (composer.replying) {
                        Compose.clearReplyTarget(composer.conversationId)
                        event.accepted = true
                    }
                    return
                }
                // A copied image or file goes to the tray; text pastes as text.
                if (event.matches(StandardKey.Paste) && composer.attachments !== null) {
                    if (composer.attachments.paste())
                        event.accepted = true
                    return
                }
                if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
                    return
                event.accepted = true
                if (Compose.shouldSendOnEnter(event.key, event.modifiers, field.inputMethodComposing))
                    composer.submit()
                else if (!field.inputMethodComposing)
                    field.insert(field.cursorPosition, "\n")
                else
                    event.accepted = false
            }

            onTextChanged: {
                const before = composer.lastText
                const after = field.text
                composer.lastText = after
                Compose.typing(composer.conversationId)
                Compose.saveDraft(composer.conversationId, after)
                if (composer.mentionLabels.length === 0)
                    return
                if (after.length === before.length - 1) {
                    const edit = Compose.deleteMention(before, field.cursorPosition, composer.mentionLabels)
                    if (edit.text !== undefined) {
                        composer.lastText = edit.text
                        field.text = edit.text
                        field.cursorPosition = edit.cursor
                    }
                    return
                }
                const at = Compose.mentionTrigger(before, after)
                if (at >= 0)
                    composer.mentionRequested(at)
            }
        }
    }

    PlixButton {
        id: sendButton
        objectName: "composerSend"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        compact: true
        enabled: field.text.trim().length > 0 || composer.hasAttachments
        text: I18n.text("compose.send", I18n.revision)
        onClicked: composer.submit()
    }
}
