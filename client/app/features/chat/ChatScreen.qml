// "/chat/group/[conversationId]" and "/chat/dm/[conversationId]": one
// conversation's timeline, newest at the bottom. Scrolling to the top loads
// older messages; a jump lands on its message and highlights it; in a jump
// window "Back to latest" returns. Everything the screen shows comes from its
// ChatView. At the bottom the composer with its attachment tray, sticker
// panel and voice recorder; files dropped anywhere on the screen go to the
// tray.
import QtQuick
import Plix.App
import "../../components"
import "../companion"
import "../compose" as Composing
import "../attachments" as Attaching
import "../reactions"
import "../reactions" as Stickers
import "rows"

Rectangle {
    id: screen
    objectName: "chatScreen"
    // The path shown; the split pane sets it, elsewhere the top of the stack.
    property string path: Nav.current
    property bool inPane: false
    readonly property var route: Nav.routeOf(path)
    readonly property string conversationId: route.params.conversationId !== undefined ? route.params.conversationId : ""
    // This screen's view-model; another conversation in the same pane makes a new one.
    readonly property var view: conversationId.length > 0 ? Chat.openScreen(screen, conversationId) : null

    color: Theme.background

    Binding {
        target: screen.view
        property: "shown"
        value: screen.visible
        when: screen.view !== null
    }

    // The title with its buttons, the island agent's strip while it works,
    // and its settings (quiet mode, personality) when asked for.
    Column {
        id: header
        width: parent.width
        readonly property string agentName: Companion.agentNameOf(screen.conversationId)
        property bool agentPanelOpen: false

        ScreenHeader {
            width: parent.width
            title: screen.view !== null && screen.view.title.length > 0 ? screen.view.title
                                                                        : I18n.text(screen.route.titleKey, I18n.revision)
            showBack: !screen.inPane || Nav.canGoBack
            onBack: Nav.canGoBack ? Nav.back() : Nav.reset("/")

            Row {
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4

                PlixButton {
                    objectName: "openAgentPanel"
                    visible: header.agentName.length > 0
                    variant: "ghost"
                    compact: true
                    text: I18n.text("chatAgent.open", I18n.revision)
                    onClicked: header.agentPanelOpen = !header.agentPanelOpen
                }
                PlixButton {
                    objectName: "openSearch"
                    variant: "ghost"
                    compact: true
                    text: I18n.text("chat.search", I18n.revision)
                    onClicked: Nav.push("/chat-search/" + encodeURIComponent(screen.conversationId))
                }
            }
        }

        Loader {
            width: parent.width
            active: header.agentName.length > 0
            sourceComponent: AgentIndicatorStrip {
                conversationId: screen.conversationId
                agentName: header.agentName
                screenShown: screen.visible
            }
        }
    }

    // Over the timeline, under the header's button; built only while open.
    Loader {
        z: 2
        anchors.top: header.bottom
        anchors.right: parent.right
        anchors.margins: 12
        width: Math.min(parent.width - 24, 380)
        active: header.agentPanelOpen && header.agentName.length > 0
        sourceComponent: Card {
            objectName: "agentPanel"
            radius: 16
            height: agentPanelContent.implicitHeight + 32
            focus: true
            Keys.onEscapePressed: header.agentPanelOpen = false

            Column {
                id: agentPanelContent
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 8

                Text {
                    width: parent.width
                    elide: Text.ElideRight
                    text: header.agentName
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.family: Theme.monoMediumFont
                    font.pixelSize: 15
                }
                ReplyModeToggle {
                    width: parent.width
                    conversationId: screen.conversationId
                }
                PersonaPicker {
                    width: parent.width
                    conversationId: screen.conversationId
                }
            }
        }
    }

    ListView {
        id: timeline
        objectName: "timeline"
        anchors.top: header.bottom
        anchors.bottom: bottomBar.top
        anchors.left: parent.left
        anchors.right: parent.right
        visible: screen.view !== null && screen.view.phase === "ready"
        clip: true
        model: screen.view ? screen.view.model : null
        // Row 0 is the newest message: new ones go in at the bottom and older
        // pages at the top without moving what is on screen.
        verticalLayoutDirection: ListView.BottomToTop
        reuseItems: true
        cacheBuffer: 600
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: false
        focus: true
        // No row is current until the keyboard moves to one, so the newest
        // message does not wear the focus mark.
        currentIndex: -1
        delegate: MessageRow {
            id: messageRow
            width: timeline.width
            playOnce: screen.view
            onMenuRequested: (messageId, at) => screen.openMenu(messageId, at)
            onLinkActivated: url => Reactions.openLink(url, messageRow.messageId)
            onReactionToggled: (messageId, type) => Reactions.react(messageId, type)
            onCardActionTriggered: (messageId, action) => Cards.trigger(screen.conversationId, messageId, action)
            onRetryRequested: clientMessageId => Compose.retry(clientMessageId)
            onDiscardRequested: clientMessageId => Compose.discard(clientMessageId)
            onCancelUploadRequested: clientMessageId => Compose.cancelUpload(clientMessageId)
            mediaRetryOffered: true
            onMediaRetryRequested: messageId => {
                if (screen.view !== null)
                    messageRow.mediaRetried(screen.view.retryMedia(messageId))
            }
        }
        Accessible.role: Accessible.List
        Accessible.name: screen.view !== null ? screen.view.title : ""

        function nearOldest() {
            return count === 0 || indexAt(width / 2, contentY + 2) >= count - 8 || atYBeginning
        }
        function nearNewest() {
            return count === 0 || indexAt(width / 2, contentY + height - 2) <= 8 || atYEnd
        }
        function pageIfNeeded() {
            if (!screen.view || screen.view.phase !== "ready")
                return
            if (screen.view.hasMoreOlder && !screen.view.loadingOlder && nearOldest())
                screen.view.loadOlder()
            if (screen.view.detached && screen.view.hasMoreNewer && nearNewest())
                screen.view.loadNewer()
        }
        // The messages on screen, told once the list rests a moment.
        function reportOnScreen() {
            if (!screen.view)
                return
            const newest = indexAt(width / 2, contentY + height - 2)
            const oldest = indexAt(width / 2, contentY + 2)
            screen.view.setRowsOnScreen(newest >= 0 ? newest : 0, oldest >= 0 ? oldest : count - 1)
        }
        onContentYChanged: {
            pageIfNeeded()
            onScreenTimer.restart()
        }
        onCountChanged: {
            pageIfNeeded()
            onScreenTimer.restart()
        }
        onHeightChanged: onScreenTimer.restart()

        Timer {
            id: onScreenTimer
            interval: 150
            onTriggered: timeline.reportOnScreen()
        }

        Keys.onPressed: event => {
            if (event.key === Qt.Key_PageUp) {
                timeline.flick(0, 2000)
                event.accepted = true
            } else if (event.key === Qt.Key_PageDown) {
                timeline.flick(0, -2000)
                event.accepted = true
            } else if (event.key === Qt.Key_Home) {
                timeline.positionViewAtEnd()
                event.accepted = true
            } else if (event.key === Qt.Key_End) {
                timeline.positionViewAtBeginning()
                event.accepted = true
            }
        }
    }

    Connections {
        target: screen.view
        function onJumped(row) {
            if (row >= 0)
                timeline.positionViewAtIndex(row, ListView.Center)
        }
    }

    Loader {
        anchors.top: header.bottom
        anchors.topMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        active: screen.view !== null && screen.view.phase === "ready" && screen.view.unreadJumpCount > 0
                && !screen.view.detached
        sourceComponent: PlixButton {
            objectName: "unreadJump"
            compact: true
            variant: "ghost"
            text: I18n.text("chat.unreadJump", I18n.revision).replace("{count}", screen.view.unreadJumpCount)
            onClicked: screen.view.jumpToFirstUnread()
        }
    }

    // The composer's attachments, for the tray, the picker, paste and drops.
    readonly property AttachmentTrayView tray: {
        const made = Attachments.openTray(screen)
        made.conversationId = screen.conversationId
        return made
    }
    onConversationIdChanged: tray.conversationId = conversationId
    property bool stickersOpen: false
    property bool recording: false

    Column {
        id: bottomBar
        objectName: "composerBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        spacing: 8
        visible: screen.conversationId.length > 0

        Attaching.AttachmentTray {
            objectName: "attachmentTray"
            width: parent.width
            view: screen.tray
        }
        Loader {
            width: parent.width
            height: active ? 48 : 0
            active: screen.recording
            sourceComponent: Attaching.VoiceRecorder {
                objectName: "voiceRecorder"
                onRecorded: (path, durationMs) => {
                    Compose.sendVoice(screen.conversationId, path, durationMs)
                    screen.recording = false
                }
            }
        }
        Composing.Composer {
            id: composer
            objectName: "composer"
            width: parent.width
            conversationId: screen.conversationId
            attachments: screen.tray
            mentionLabels: mentions.labels
            onMentionRequested: at => mentions.openAt(at)
            onSent: screen.stickersOpen = false
            tools: [
                Composing.ComposerTool {
                    objectName: "attachButton"
                    glyph: "+"
                    label: I18n.text("compose.attach", I18n.revision)
                    onClicked: picker.open()
                },
                Composing.ComposerTool {
                    objectName: "stickerButton"
                    glyph: "☺"
                    on: screen.stickersOpen
                    label: I18n.text("compose.stickers", I18n.revision)
                    onClicked: screen.stickersOpen = !screen.stickersOpen
                },
                Composing.ComposerTool {
                    objectName: "voiceButton"
                    glyph: "●"
                    on: screen.recording
                    label: I18n.text("compose.voice", I18n.revision)
                    onClicked: screen.recording = !screen.recording
                }
            ]
        }
    }

    Attaching.AttachmentPicker {
        id: picker
        view: screen.tray
    }

    // "Select someone to mention", above the composer while open.
    Item {
        id: mentions
        // Read again as the timeline fills: the participants come with it.
        readonly property var people: {
            timeline.count
            return screen.view !== null && screen.view.phase === "ready" ? Compose.mentionPeople(screen.conversationId)
                                                                         : []
        }
        property int at: -1
        readonly property var labels: people.map(p => p.label)
        anchors.fill: parent
        function openAt(position) {
            if (people.length > 0)
                at = position
        }
        Loader {
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.leftMargin: 24
            anchors.bottomMargin: bottomBar.height + 16
            active: mentions.at >= 0
            sourceComponent: Composing.MentionPicker {
                objectName: "mentionPicker"
                people: mentions.people
                onPicked: label => {
                    composer.pickMention(mentions.at, label)
                    mentions.at = -1
                }
                onDismissed: mentions.at = -1
            }
        }
    }

    Loader {
        anchors.right: parent.right
        anchors.bottom: bottomBar.top
        anchors.margins: 12
        active: screen.stickersOpen
        sourceComponent: Stickers.StickerPanel {
            conversationId: screen.conversationId
            onSent: screen.stickersOpen = false
        }
    }

    Attaching.AttachmentDropArea {
        objectName: "chatDropArea"
        anchors.fill: parent
        view: screen.tray
    }

    Loader {
        anchors.bottom: bottomBar.top
        anchors.bottomMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        active: screen.view !== null && screen.view.detached
        sourceComponent: PlixButton {
            objectName: "backToLatest"
            compact: true
            text: I18n.text("chat.backToLatest", I18n.revision)
            onClicked: screen.view.returnToLatest()
        }
    }

    Loader {
        anchors.centerIn: parent
        active: screen.view !== null && screen.view.phase === "loading"
        sourceComponent: LoadingDotsSmall {}
    }

    Loader {
        anchors.centerIn: parent
        active: screen.view !== null && screen.view.phase === "error"
        sourceComponent: RetryNotice {
            messageObjectName: "chatError"
            retryObjectName: "chatRetry"
            onRetry: screen.view.retry()
        }
    }

    Loader {
        anchors.centerIn: parent
        active: screen.view !== null && screen.view.phase === "terminal"
        sourceComponent: Notice {
            objectName: "chatGone"
            glyph: "message-circle"
            title: I18n.text("chat.gone", I18n.revision)
            body: I18n.text("chat.goneBody", I18n.revision)
        }
    }

    // The menu a row asked for, with what its message allows.
    function openMenu(messageId, at) {
        if (!screen.view || messageId.length === 0)
            return
        const flags = screen.view.menuFlags(messageId)
        menu.canCopy = !!flags.canCopy
        menu.canReact = !!flags.canReact
        menu.canDelete = !!flags.canDelete
        menu.canUnsend = !!flags.canReact && Compose.canUnsend(screen.conversationId, messageId)
        menu.canReply = Compose.canReply(screen.conversationId, messageId)
        menu.canReedit = false
        menu.openAt(messageId, screen.mapFromItem(null, at.x, at.y))
    }

    MessageMenu {
        id: menu
        z: 10
        onCopyRequested: id => screen.view.copyMessage(id)
        onReplyRequested: id => {
            if (Compose.setReplyTarget(screen.conversationId, id))
                composer.focusField()
        }
        onUnsendRequested: id => Compose.confirmUnsend(screen.conversationId, id)
        onDeleteRequested: id => Compose.confirmDelete(screen.conversationId, [id])
        onReactionPicked: (id, type) => Reactions.react(id, type)
        onMoreReactionsRequested: id => {
            reactionPicker.messageId = id
            reactionPicker.active = true
        }
        onClosed: timeline.forceActiveFocus()
    }

    // Every reaction, over the chat, for the message "More reactions" was chosen on.
    MouseArea {
        anchors.fill: parent
        z: 11
        visible: reactionPicker.active
        onClicked: reactionPicker.active = false
    }
    Loader {
        id: reactionPicker
        property string messageId: ""
        z: 12
        anchors.centerIn: parent
        active: false
        sourceComponent: ReactionPicker {
            onPicked: type => {
                Reactions.react(reactionPicker.messageId, type)
                reactionPicker.active = false
            }
            onClosed: reactionPicker.active = false
        }
    }
}
