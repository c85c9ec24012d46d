// The signed-in frame: the tab rail, the current tab's screen and, in the
// split layout, the open conversation beside the Messages list.
import QtQuick
import QtQuick.Window
import Plix.App
import "../../components"

Rectangle {
    id: frame
    objectName: "homeScreen"
    color: Theme.background

    readonly property bool splitMessages: Split.split && Tabs.current === "messages"

    // The start-up figure ends at the first frame that draws the tabs: the
    // frame visible (its fade-in begun) and no island gate over it.
    property bool shownReported: false
    function reportShown() {
        const window = Window.window
        if (shownReported || !window)
            return
        shownReported = true
        const shown = () => {
            // A frame replaced before it was drawn reports nothing.
            const gone = !frame
            if (!gone && (!frame.visible || frame.opacity <= 0 || GroupCount.gate !== GroupCount.None))
                return
            window.afterAnimating.disconnect(shown)
            if (!gone)
                console.info("tab frame shown")
        }
        window.afterAnimating.connect(shown)
    }
    Window.onWindowChanged: reportShown()
    Component.onCompleted: reportShown()

    TabRail {
        id: rail
        anchors.top: parent.top
        anchors.bottom: parent.bottom
    }

    // Built only while the connection is not ready.
    Loader {
        id: connectionBar
        anchors.left: rail.right
        anchors.right: parent.right
        anchors.top: parent.top
        height: active ? 28 : 0
        active: Connection.state !== Connection.Hidden
        sourceComponent: ConnectionBar {}
    }

    // The tab's own screen: the list pane when split, the rest of the window otherwise.
    Item {
        id: tabPane
        objectName: "tabPane"
        anchors.left: rail.right
        anchors.top: connectionBar.bottom
        anchors.bottom: parent.bottom
        width: frame.splitMessages ? Split.listPaneWidth : frame.width - rail.width

        KeptLoader {
            anchors.fill: parent
            wanted: Tabs.current === "messages"
            sourceComponent: MessagesPane {}
        }
        KeptLoader {
            anchors.fill: parent
            wanted: Tabs.current === "missions"
            sourceComponent: MissionsPane {}
        }
        KeptLoader {
            anchors.fill: parent
            wanted: Tabs.current === "me"
            sourceComponent: MePane {}
        }

        Rectangle {
            visible: frame.splitMessages
            width: 1
            height: parent.height
            anchors.right: parent.right
            color: Theme.border
        }
    }

    // The split pane: the open conversation, or an invitation to open one.
    Rectangle {
        objectName: "chatPane"
        visible: frame.splitMessages
        anchors.left: tabPane.right
        anchors.right: parent.right
        anchors.top: connectionBar.bottom
        anchors.bottom: parent.bottom
        color: Theme.background

        Loader {
            id: paneScreen
            anchors.fill: parent
            active: Tabs.panePath.length > 0
            source: active ? Qt.resolvedUrl("../../" + Nav.pageFor(Tabs.panePath)) : ""
            onLoaded: {
                item.path = Qt.binding(() => Tabs.panePath)
                item.inPane = true
            }
        }

        Loader {
            anchors.fill: parent
            active: frame.splitMessages && !paneScreen.active
            // The notice sizes itself from the pane, not from the loader.
            sourceComponent: Item {
                Notice {
                    objectName: "noConversation"
                    anchors.centerIn: parent
                    glyph: "message-circle"
                    title: I18n.text("frame.noConversation", I18n.revision)
                    body: I18n.text("frame.noConversationBody", I18n.revision)
                }
            }
        }
    }
}
