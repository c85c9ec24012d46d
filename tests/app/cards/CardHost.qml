// A test screen that shows one message's card as a chat row would: the
// card view loaded by URL, its tree from Cards, its actions sent to Cards.
import QtQuick
import Plix.App

Rectangle {
    id: host
    required property string conversationId
    required property url cardView
    property string messageId
    property var tree: null

    width: 440
    height: bubble.height + 32
    color: Theme.background

    function refresh() {
        tree = Cards.treeOf(conversationId, messageId)
    }
    onMessageIdChanged: {
        refresh()
        Cards.setVisible(conversationId, [messageId], "test")
    }
    onTreeChanged: if (card.item) card.item.tree = tree

    Connections {
        target: Cards
        function onTreesChanged(conversationId, messageIds) {
            if (conversationId === host.conversationId && messageIds.indexOf(host.messageId) >= 0)
                host.refresh()
        }
    }

    Rectangle {
        id: bubble
        x: 16
        y: 16
        width: host.width - 32
        height: card.height + 28
        radius: 18
        color: Theme.surface
        border.width: 1
        border.color: Theme.border
        Loader {
            id: card
            objectName: "cardLoader"
            x: 14
            y: 14
            width: parent.width - 28
            height: item ? item.implicitHeight : 0
            Component.onCompleted: setSource(host.cardView, { tree: host.tree })
        }
        Connections {
            target: card.item
            function onActionTriggered(action) {
                Cards.trigger(host.conversationId, host.messageId, action)
            }
        }
    }
}
