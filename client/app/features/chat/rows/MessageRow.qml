// One row of the conversation: the timeline model's roles as typed required
// properties, drawn by the component of its kind. Message kinds get the
// bubble (sender line and avatar on the first row of a run, quote, content,
// time and edited mark, reactions, the send state); dividers, time labels,
// system and recalled lines are single centred lines. Built for a ListView
// with reuseItems: a recycled row keeps its inner items while its kind stays.
//
// `menuRequested` gives the point in the window's coordinates: a long press
// (350 ms), a right click, or the Menu key / Shift+F10 on the focused row.
import QtQuick
import Plix.App
import "../../../components"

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
    // The open chat's view, which lets a just-sent random sticker play once;
    // null elsewhere (history, the companion chat): stickers stay still.
    property var playOnce: null

    signal menuRequested(string messageId, point at)
    signal retryRequested(string clientMessageId)
    signal discardRequested(string clientMessageId)
    signal cancelUploadRequested(string clientMessageId)
    signal mediaRetryRequested(string messageId)
    // The screen's answer to mediaRetryRequested: {requested, exhausted}.
    signal mediaRetried(var answer)
    signal mediaOpened(string messageId)
    signal linkActivated(string url)
    signal reactionToggled(string messageId, string type)
    signal cardActionTriggered(string messageId, var action)
    signal voicePlayRequested(string messageId)
    // The screen retries pictures that failed to show (mediaRetryRequested,
    // answered through mediaRetried).
    property bool mediaRetryOffered: false


    readonly property bool lineKind: kind === "divider" || kind === "timeLabel" || kind === "system"
                                     || kind === "recalled"
    // Bubbles never grow past this, so long texts wrap at a readable width.
    readonly property real bubbleMax: Math.min(Math.max(width - 120, 160), 520)
    readonly property real contentMax: bubbleMax - 24
    readonly property bool hasReactions: !!reactions && reactions.length > 0
    readonly property bool hasQuote: !!quote && typeof quote === "object"
    // "You unsent a message" or "{name} unsent a message".
    readonly property string recalledText: kind !== "recalled" ? ""
        : mine ? I18n.text("chatRow.youUnsent", I18n.revision)
        : I18n.text("chatRow.someoneUnsent", I18n.revision).replace("{name}", RowText.isolated(senderName))

    width: ListView.view ? ListView.view.width : implicitWidth
    implicitWidth: 480
    implicitHeight: (body.item ? (body.item as Item).implicitHeight : 0) + (lineKind ? 8 : (showSender ? 12 : 4))
    activeFocusOnTab: !lineKind || kind === "recalled"

    Accessible.role: Accessible.ListItem
    Accessible.name: {
        const revision = I18n.revision
        if (kind === "divider")
            return text.length > 0 ? text : I18n.text("chatRow.newMessages", revision)
        if (lineKind && kind !== "recalled")
            return text
        const who = mine ? I18n.text("chatRow.you", revision) : senderName
        const said = kind === "recalled" ? recalledText : row.spokenContent(revision)
        // A send on its way has no time yet, but says how it is going.
        const spoken = (timeText.length > 0 ? I18n.text("chatRow.spoken", revision).replace("{time}", timeText)
                                            : I18n.text("chatRow.spokenUntimed", revision))
                           .replace("{sender}", who).replace("{text}", said)
        const state = sendState === "failed" ? I18n.text("chatRow.failed", revision)
                    : sendState.length > 0 ? I18n.text("chatRow.sending", revision) : ""
        return state.length > 0 ? I18n.text("chatRow.spokenState", revision).replace("{text}", spoken)
                                      .replace("{state}", state)
                                : spoken
    }

    // What a screen reader says for the content of a message kind.
    function spokenContent(revision) {
        switch (kind) {
        case "text": return text
        case "markdown": return RowText.plainFromHtml(text)
        case "image": return I18n.text("conversations.previewImage", revision)
        case "video": return I18n.text("conversations.previewVideo", revision)
        case "voice": return I18n.text("conversations.previewVoice", revision)
        case "sticker": return I18n.text("conversations.previewSticker", revision)
        case "card": return text.length > 0 ? text : I18n.text("conversations.previewCard", revision)
        default: return text.length > 0 ? text : I18n.text("chatRow.unsupported", revision)
        }
    }

    function requestMenu(x, y) {
        const at = row.mapToItem(null, x, y)
        row.menuRequested(row.messageId, Qt.point(at.x, at.y))
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            // Beside the bubble's side of the row.
            row.requestMenu(row.lineKind ? row.width / 2 : row.mine ? row.width - 48 : 72, row.height / 2)
            event.accepted = true
        } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                   && (kind === "image" || kind === "video")) {
            row.mediaOpened(row.messageId)
            event.accepted = true
        }
    }

    // The jump target, and the focused row for the keyboard.
    Rectangle {
        objectName: "rowHighlight"
        anchors.fill: parent
        visible: row.highlighted || row.activeFocus
        color: row.highlighted ? Qt.rgba(Theme.sun.r, Theme.sun.g, Theme.sun.b, Theme.dark ? 0.16 : 0.28)
                               : Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.08)
    }

    // Below the content, so a text's own selection and links come first.
    MouseArea {
        anchors.fill: parent
        enabled: !row.lineKind || row.kind === "recalled"
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        pressAndHoldInterval: 350
        onPressAndHold: (event) => row.requestMenu(event.x, event.y)
        onClicked: (event) => {
            if (event.button === Qt.RightButton)
                row.requestMenu(event.x, event.y)
        }
    }

    Loader {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: row.lineKind ? 4 : 2
        sourceComponent: row.kind === "divider" ? dividerLine
                       : row.kind === "timeLabel" ? timeLine
                       : row.kind === "system" ? systemLine
                       : row.kind === "recalled" ? recalledLine
                       : messageLine
    }

    Component {
        id: dividerLine
        UnreadDivider { label: row.text }
    }
    Component {
        id: timeLine
        TimeLabel { label: row.text }
    }
    Component {
        id: systemLine
        SystemLine { label: row.text }
    }
    Component {
        id: recalledLine
        RecalledLine { label: row.recalledText }
    }

    Component {
        id: messageLine
        Item {
            id: line
            readonly property bool firstOfRun: !row.mine && row.showSender
            implicitHeight: Math.max(column.implicitHeight, firstOfRun ? 32 : 0)

            // Only the first row of a run has the sender's face and name.
            Loader {
                x: 16
                active: line.firstOfRun
                sourceComponent: Avatar {
                    objectName: "senderAvatar"
                    size: 32
                    name: row.senderName
                    source: RowText.mediaSource(row.senderAvatar, false)
                }
            }

            Column {
                id: column
                spacing: 4
                anchors.top: parent.top
                x: row.mine ? line.width - width - 16 : 56
                width: Math.max(bubble.width, meta.implicitWidth, reactionSlot.width, pendingSlot.width)

                Loader {
                    active: line.firstOfRun
                    visible: active
                    sourceComponent: SenderLine {
                        name: row.senderName
                        role: row.senderRole
                    }
                }

                Rectangle {
                    id: bubble
                    objectName: "bubble"
                    readonly property bool framed: row.kind !== "sticker" && row.kind !== "image"
                                                   && row.kind !== "video" && row.kind !== "card"
                    // Contents size themselves within the row's limit; the bubble wraps them.
                    readonly property real natural: Math.max(content.item ? (content.item as Item).width : 0,
                                                             quoteSlot.item ? (quoteSlot.item as Item).width : 0)
                    x: row.mine ? column.width - width : 0
                    width: Math.min(row.bubbleMax, natural + (framed ? 24 : 0))
                    height: stack.implicitHeight + (framed ? 16 : 0)
                    radius: 14
                    color: !framed ? "transparent" : row.mine ? Theme.accent : Theme.surface
                    border.width: framed && !row.mine ? 1 : 0
                    border.color: Theme.border
                    opacity: row.sendState === "failed" ? 0.75 : 1

                    Column {
                        id: stack
                        x: bubble.framed ? 12 : 0
                        y: bubble.framed ? 8 : 0
                        width: bubble.width - (bubble.framed ? 24 : 0)
                        spacing: 6

                        Loader {
                            id: quoteSlot
                            active: row.hasQuote
                            visible: active
                            sourceComponent: QuoteBlock {
                                senderName: row.quote.senderName ?? ""
                                text: row.quote.text ?? ""
                                quoteState: row.quote.state ?? ""
                                mine: row.mine
                                maxWidth: row.contentMax
                            }
                        }

                        Loader {
                            id: content
                            sourceComponent: row.kind === "text" ? textContent
                                           : row.kind === "markdown" ? markdownContent
                                           : row.kind === "image" ? imageContent
                                           : row.kind === "video" ? videoContent
                                           : row.kind === "voice" ? voiceContent
                                           : row.kind === "sticker" ? stickerContent
                                           : row.kind === "card" ? cardContent
                                           : unsupportedContent
                        }
                    }
                }

                Text {
                    id: meta
                    objectName: "rowTime"
                    x: row.mine ? column.width - width : 0
                    visible: text.length > 0
                    text: !row.edited ? row.timeText
                        : row.timeText.length > 0 ? row.timeText + " · " + I18n.text("chatRow.edited", I18n.revision)
                        : I18n.text("chatRow.edited", I18n.revision)
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    font.family: Theme.monoFont
                    font.pixelSize: 10
                }

                Loader {
                    id: reactionSlot
                    x: row.mine ? column.width - width : 0
                    active: row.hasReactions
                    visible: active && status === Loader.Ready
                    width: item ? (item as Item).implicitWidth : 0
                    height: item ? (item as Item).implicitHeight : 0
                    // Made when the row first has reactions, and with them.
                    function make() {
                        if (active && status === Loader.Null)
                            setSource("../../reactions/ReactionPills.qml", { reactions: row.reactions })
                    }
                    Component.onCompleted: make()
                    onActiveChanged: make()
                    // The hosted file is another feature's, unknown to the linter.
                    // qmllint disable type
                    onLoaded: item.toggled.connect(type => row.reactionToggled(row.messageId, type))
                    // qmllint enable type
                    Binding {
                        target: reactionSlot.item
                        property: "reactions"
                        value: row.reactions
                        when: reactionSlot.status === Loader.Ready
                    }
                }

                Loader {
                    id: pendingSlot
                    x: column.width - width
                    active: row.sendState.length > 0
                    visible: active
                    sourceComponent: PendingState {
                        sendState: row.sendState
                        progress: row.uploadProgress
                        retryable: row.retryable
                        onRetry: row.retryRequested(row.clientMessageId)
                        onDiscard: row.discardRequested(row.clientMessageId)
                        onCancel: row.cancelUploadRequested(row.clientMessageId)
                    }
                }
            }

            Component {
                id: textContent
                TextContent {
                    maxWidth: row.contentMax
                    text: row.text
                    mine: row.mine
                    onHeld: (at) => row.menuRequested(row.messageId, at)
                    onLinkActivated: (link) => row.linkActivated(link)
                }
            }
            Component {
                id: markdownContent
                MarkdownContent {
                    maxWidth: row.contentMax
                    html: row.text
                    mine: row.mine
                    onLinkActivated: (link) => row.linkActivated(link)
                }
            }
            Component {
                id: imageContent
                ImageContent {
                    id: pictureContent
                    media: row.media
                    localAllowed: row.sendState.length > 0
                    uploading: row.sendState === "uploading"
                    retryOffered: row.mediaRetryOffered && row.sendState.length === 0
                    onOpened: row.mediaOpened(row.messageId)
                    onRetryRequested: row.mediaRetryRequested(row.messageId)
                    Connections {
                        target: row
                        function onMediaRetried(answer) { pictureContent.retried(answer) }
                    }
                }
            }
            Component {
                id: videoContent
                VideoContent {
                    media: row.media
                    localAllowed: row.sendState.length > 0
                    onOpened: row.mediaOpened(row.messageId)
                }
            }
            Component {
                id: voiceContent
                VoiceContent {
                    media: row.media
                    messageId: row.messageId
                    mine: row.mine
                    onPlayRequested: row.voicePlayRequested(row.messageId)
                }
            }
            Component {
                id: stickerContent
                StickerContent {
                    media: row.media
                    localAllowed: row.sendState.length > 0
                    messageId: row.messageId
                    playOnce: row.playOnce
                }
            }
            Component {
                id: cardContent
                CardContent {
                    tree: row.card
                    fallbackText: row.text.length > 0 ? row.text
                                : row.card && typeof row.card.fallbackText === "string" ? row.card.fallbackText : ""
                    maxWidth: row.bubbleMax
                    onActionTriggered: (action) => row.cardActionTriggered(row.messageId, action)
                }
            }
            Component {
                id: unsupportedContent
                UnsupportedContent {
                    maxWidth: row.contentMax
                    text: row.text
                    mine: row.mine
                }
            }
        }
    }
}
