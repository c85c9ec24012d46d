// The Messages tab's screen: the conversation list. A second press on the
// tab moves it to the next unread conversation.
import QtQuick
import Plix.App
import "../inbox"

Item {
    objectName: "messagesPane"

    MessagesTab {
        id: list
        anchors.fill: parent
        focus: visible
    }

    Connections {
        target: Tabs
        function onScrollToNextUnread() { list.scrollToNextUnread() }
    }
}
