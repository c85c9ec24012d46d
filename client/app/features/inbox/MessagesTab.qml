// The Messages tab: the islands with their group line and private chat line,
// kept live by the inbox. Up/Down move through the lines, Enter opens one,
// the Menu key or a right click offers the row's actions.
import QtQuick
import QtQuick.Window
import Plix.App
import "../../components"
import "../.."

FocusScope {
    id: tab
    objectName: "messagesTab"

    // The line the keyboard is on: a row and which of its two lines.
    property bool currentIsPrivate: false

    // The tab bar's second press: the next row with unread messages.
    function scrollToNextUnread() {
        const next = Inbox.nextUnreadRow(list.currentIndex)
        if (next < 0)
            return
        list.currentIndex = next
        currentIsPrivate = false
        list.positionViewAtIndex(next, ListView.Beginning)
    }

    function move(delta) {
        if (list.count === 0)
            return
        if (list.currentIndex < 0) {
            list.currentIndex = 0
            currentIsPrivate = false
            return
        }
        const item = list.currentItem
        if (delta > 0) {
            if (!currentIsPrivate && item && item.hasPrivate)
                currentIsPrivate = true
            else if (list.currentIndex < list.count - 1) {
                list.currentIndex += 1
                currentIsPrivate = false
            }
        } else {
            if (currentIsPrivate)
                currentIsPrivate = false
            else if (list.currentIndex > 0) {
                list.currentIndex -= 1
                currentIsPrivate = list.currentItem && list.currentItem.hasPrivate
            }
        }
        list.positionViewAtIndex(list.currentIndex, ListView.Contain)
    }

    Component.onCompleted: {
        Inbox.activate()
        list.forceActiveFocus()
    }

    Keys.onUpPressed: move(-1)
    Keys.onDownPressed: move(1)
    // The line the keyboard is on, by its conversation id.
    function openCurrent() {
        const item = list.currentItem
        // currentItem is a delegate, whose properties qmllint 6.4 cannot see.
        if (item)
            Inbox.open(currentIsPrivate ? item.directAiConversationId : item.conversationId) // qmllint disable type
    }

    Keys.onReturnPressed: openCurrent()
    Keys.onEnterPressed: openCurrent()
    Keys.onMenuPressed: {
        const item = list.currentItem
        if (item)
            rowMenu.openFor(currentIsPrivate ? item.directAiConversationId : item.conversationId, 120, // qmllint disable type
                            item.y - list.contentY + list.y + 40)
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Item {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 72

        // The narrowest list pane leaves the title beside the button too
        // little room at full size.
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 24
            anchors.right: markAll.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: I18n.text("tabs.messages", I18n.revision)
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.text
            font.family: Theme.pixelFont
            font.pixelSize: header.width < 360 ? 18 : 24
        }
        Loader {
            id: markAll
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            active: Inbox.state === Inbox.Ready
            sourceComponent: PlixButton {
                objectName: "markAllRead"
                enabled: Inbox.totalUnread > 0
                opacity: enabled ? 1 : 0.4
                variant: "ghost"
                compact: true
                text: I18n.text("inbox.markAllRead", I18n.revision)
                onClicked: Inbox.markAllRead()
            }
        }
    }

    ListView {
        id: list
        objectName: "inboxList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        visible: Inbox.state === Inbox.Ready
        // Qt 6.4 describes no QAbstractItemModel for QML.
        model: Inbox.model // qmllint disable type
        clip: true
        focus: true
        activeFocusOnTab: true
        currentIndex: -1
        // The tab steps through private lines too: the keys go to it.
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        // A Loader's item is typed QObject; this one is an Item.
        bottomMargin: undoBar.item ? undoBar.item.height + 24 : 8 // qmllint disable type
        highlightFollowsCurrentItem: false
        Accessible.role: Accessible.List
        Accessible.name: I18n.text("tabs.messages", I18n.revision)

        // The list's start-up figure ends at the first frame that draws rows.
        property bool rowsReported: false
        function reportRows() {
            const window = Window.window
            if (rowsReported || !window || !visible || count === 0)
                return
            rowsReported = true
            const drawn = () => {
                window.afterAnimating.disconnect(drawn)
                console.info("inbox rows shown")
            }
            window.afterAnimating.connect(drawn)
        }
        onCountChanged: reportRows()
        onVisibleChanged: reportRows()
        Window.onWindowChanged: reportRows()

        // The companion's line, above the islands, once it is there.
        header: Loader {
            width: ListView.view.width
            active: Companion.entryVisible
            source: active ? "../companion/CompanionEntryRow.qml" : ""
        }

        delegate: Column {
            id: rowItem
            required property int index
            required property string conversationId
            required property string directAiConversationId
            required property string title
            required property string preview
            required property string timeLabel
            required property string badgeKind
            required property string badgeText
            required property bool muted
            required property bool pinned
            required property bool pinPending
            required property bool archived
            required property bool hasDirectAi
            required property string directAiTitle
            required property string directAiSubtitle
            required property string directAiPreview
            required property string directAiTimeLabel
            required property string directAiBadgeKind
            required property string directAiBadgeText
            readonly property bool hasPrivate: hasDirectAi
            readonly property bool isCurrent: ListView.isCurrentItem

            objectName: "inboxRow" + index
            width: ListView.view.width
            opacity: archived ? 0.6 : 1

            InboxLine {
                objectName: "groupLine"
                width: parent.width
                title: rowItem.title
                // Island names mostly start with the user's own; the last word tells them apart.
                avatarName: rowItem.title.trim().split(/\s+/).pop()
                preview: rowItem.preview
                timeLabel: rowItem.timeLabel
                badgeKind: rowItem.badgeKind
                badgeText: rowItem.badgeText
                muted: rowItem.muted
                pinned: rowItem.pinned
                pinPending: rowItem.pinPending
                current: rowItem.isCurrent && !tab.currentIsPrivate
                onActivated: {
                    list.currentIndex = rowItem.index
                    tab.currentIsPrivate = false
                    Inbox.open(rowItem.conversationId)
                }
                onMenuRequested: (px, py) => {
                    const p = mapToItem(tab, px, py)
                    rowMenu.openFor(rowItem.conversationId, p.x, p.y)
                }
            }
            // Built only for islands that have a private chat.
            Loader {
                width: parent.width
                active: rowItem.hasDirectAi
                visible: active
                sourceComponent: Component {
                    InboxLine {
                        objectName: "privateLine"
                        privateChat: true
                        title: rowItem.directAiTitle
                        subtitle: rowItem.directAiSubtitle
                        preview: rowItem.directAiPreview
                        timeLabel: rowItem.directAiTimeLabel
                        badgeKind: rowItem.directAiBadgeKind
                        badgeText: rowItem.directAiBadgeText
                        current: rowItem.isCurrent && tab.currentIsPrivate
                        onActivated: {
                            list.currentIndex = rowItem.index
                            tab.currentIsPrivate = true
                            Inbox.open(rowItem.directAiConversationId)
                        }
                        onMenuRequested: (px, py) => {
                            const p = mapToItem(tab, px, py)
                            rowMenu.openFor(rowItem.directAiConversationId, p.x, p.y)
                        }
                    }
                }
            }
            Rectangle {
                x: 24
                width: parent.width - 48
                height: 1
                color: Theme.border
                opacity: 0.6
            }
        }
    }

    // Loading: until the list and the pins are both in.
    LoadingDots {
        anchors.centerIn: parent
        visible: Inbox.state === Inbox.Loading
    }

    // The states below are built only while they show.
    Loader {
        anchors.centerIn: parent
        active: Inbox.state === Inbox.Empty
        sourceComponent: Column {
            objectName: "inboxEmpty"
            width: Math.min(360, tab.width - 48)
            spacing: 10
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: I18n.text("inbox.emptyTitle", I18n.revision)
                textFormat: Text.PlainText
                color: Theme.text
                font.family: Theme.pixelFont
                font.pixelSize: 18
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: I18n.text("inbox.emptyBody", I18n.revision)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textMuted
                font.family: Theme.monoFont
                font.pixelSize: 13
            }
            PlixButton {
                objectName: "inboxEmptyAction"
                anchors.horizontalCenter: parent.horizontalCenter
                text: I18n.text("inbox.emptyAction", I18n.revision)
                onClicked: Nav.push("/add-friends")
            }
        }
    }

    Loader {
        anchors.centerIn: parent
        active: Inbox.state === Inbox.Error
        sourceComponent: Column {
            objectName: "inboxError"
            width: Math.min(320, tab.width - 48)
            spacing: 16
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: I18n.text("common.loadFailed", I18n.revision)
                textFormat: Text.PlainText
                color: Theme.text
                font.family: Theme.pixelFont
                font.pixelSize: 18
            }
            Text {
                objectName: "inboxErrorReason"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: I18n.text(Inbox.errorReasonKey, I18n.revision)
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.pixelSize: 13
            }
            PlixButton {
                objectName: "inboxRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                variant: "secondary"
                text: I18n.text("common.retry", I18n.revision)
                onClicked: Inbox.retry()
            }
        }
    }

    // "Chat hidden" with its way back, for a few seconds.
    Loader {
        id: undoBar
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        active: Inbox.undoHideShown
        sourceComponent: Rectangle {
            objectName: "undoHide"
            width: undoRow.implicitWidth + 32
            height: 44
            radius: 22
            color: Theme.text
            Row {
                id: undoRow
                anchors.centerIn: parent
                spacing: 16
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: I18n.text("inbox.chatHidden", I18n.revision)
                    textFormat: Text.PlainText
                    color: Theme.background
                    font.family: Theme.monoFont
                    font.pixelSize: 13
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: I18n.text("inbox.undo", I18n.revision)
                    textFormat: Text.PlainText
                    color: Theme.sun
                    font.family: Theme.monoMediumFont
                    font.pixelSize: 13
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -8
                        onClicked: Inbox.undoHide()
                    }
                }
            }
        }
    }

    RowMenu {
        id: rowMenu
        onClosed: list.forceActiveFocus()
    }
}
