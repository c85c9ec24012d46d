// The chat's text field: Enter sends, Shift+Enter starts a new line, and
// nothing is sent while an input method is composing. The draft is kept per
// conversation; a text another screen left for this conversation is put in.
// With an attachment tray, its photos and videos go with the text (the text
// as their caption), and a pasted image or file goes to the tray.
import QtQuick
import QtQuick.Controls.Basic as Controls
import Plix.App
import "../../components"

Rectangle {
    id: composer

    required property string conversationId
    // Labels the mention picker offers; empty outside groups.
    property var mentionLabels: []
    // The quoted sender's label while a quote is chosen (its mention leads the
    // text), empty without one.
    property string quoteLabel: ""
    property string appliedQuoteLabel: ""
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

    implicitHeight: Math.min(Math.max(field.implicitHeight, 40), 160) + 24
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

    Component.onCompleted: {
        const prefill = Compose.takePrefill(composer.conversationId)
        field.text = prefill !== "" ? prefill : Compose.draft(composer.conversationId)
        field.cursorPosition = field.text.length
        composer.lastText = field.text
    }
    Component.onDestruction: Compose.chatClosed(composer.conversationId)

    Connections {
        target: Compose
        // A send with attachments that could not leave gives its text back.
        function onDraftRestored(id, text) {
            if (id === composer.conversationId && field.text.length === 0) {
                field.text = text
                field.cursorPosition = field.text.length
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
        anchors.top: parent.top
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
