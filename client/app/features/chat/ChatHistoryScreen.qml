// "/chat-history/[conversationId]?seq=N": the messages around one message,
// read-only, the target highlighted, older and newer ones as the user scrolls.
import QtQuick
import Plix.App
import "../../components"
import "rows"

Rectangle {
    id: screen
    objectName: "chatHistoryScreen"
    property string path: Nav.current
    property bool inPane: false
    readonly property var route: Nav.routeOf(path)
    readonly property var view: Chat.openHistory(screen, route.params.conversationId,
                                                             Number(route.params.seq))

    color: Theme.background
    Component.onCompleted: view.load()

    ScreenHeader {
        id: header
        width: parent.width
        title: I18n.text("screens.chatHistory", I18n.revision)
        showBack: !screen.inPane || Nav.canGoBack
        onBack: Nav.canGoBack ? Nav.back() : Nav.reset("/")
    }

    Text {
        id: missing
        objectName: "historyTargetMissing"
        anchors.top: header.bottom
        width: parent.width
        height: visible ? implicitHeight + 16 : 0
        visible: screen.view.targetMissing && screen.view.status === "ready"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pixelSize: 13
        text: I18n.text("chat.historyMissing", I18n.revision)
    }

    ListView {
        id: list
        objectName: "history"
        anchors.top: missing.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: screen.view.status === "ready"
        clip: true
        model: screen.view.model
        verticalLayoutDirection: ListView.BottomToTop
        reuseItems: true
        delegate: MessageRow {
            id: messageRow
            onLinkActivated: url => Reactions.openLink(url, messageRow.messageId)
            onReactionToggled: (messageId, type) => Reactions.react(messageId, type)
            onCardActionTriggered: (messageId, action) => Cards.trigger(screen.route.params.conversationId, messageId, action)
        }
        onCountChanged: {
            const row = screen.view.targetRow()
            if (row >= 0)
                positionViewAtIndex(row, ListView.Center)
        }
        onAtYBeginningChanged: if (atYBeginning && screen.view.hasMoreBefore) screen.view.loadOlder()
        onAtYEndChanged: if (atYEnd && screen.view.hasMoreAfter) screen.view.loadNewer()
    }

    Loader {
        anchors.centerIn: parent
        active: screen.view.status === "loading"
        sourceComponent: LoadingDotsSmall {}
    }

    Loader {
        anchors.centerIn: parent
        width: parent.width - 48
        active: screen.view.status === "failed" || screen.view.status === "gone"
        sourceComponent: Column {
            spacing: 16
            Text {
                objectName: "historyFailure"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                color: Theme.text
                text: I18n.text(screen.view.status === "gone" ? "chat.historyGone" : "chat.historyFailed", I18n.revision)
            }
            PlixButton {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: screen.view.status === "failed"
                text: I18n.text("common.retry", I18n.revision)
                onClicked: screen.view.load()
            }
        }
    }
}
