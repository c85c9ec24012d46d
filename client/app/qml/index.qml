// Root layout: the loading view until the client is ready, then the screen on
// top of the navigation stack (the tab frame hosts the tabs and, when split,
// the open conversation), the island-count gate, the alert and toast hosts.
// Escape goes back.
import QtQuick
import Plix.App
import Plix.Shell
import "overlays"

Rectangle {
    id: root
    color: Theme.background
    Accessible.role: Accessible.Pane
    Accessible.name: DesktopShell.productName

    Behavior on color { ColorAnimation { duration: 160 } }

    onWidthChanged: Split.setWindowSize(width, height)
    onHeightChanged: Split.setWindowSize(width, height)
    Component.onCompleted: Split.setWindowSize(width, height)

    Loader {
        id: screen
        objectName: "screen"
        anchors.fill: parent
        active: AppShell.phase === AppShell.Ready
        // An open dialog holds the keyboard: nothing behind it takes focus.
        enabled: !Alerts.showing
        source: active ? Qt.resolvedUrl(Tabs.framed ? "features/frame/MainFrame.qml" : Nav.pageFor(Nav.current)) : ""
        focus: true
        Keys.onEscapePressed: Nav.back()
        // The first screen replaces the start-up view at once: a fade would
        // only hold back what the app was opened for. Later screens fade in.
        property bool firstShown: false
        onLoaded: {
            if (!firstShown) {
                firstShown = true
                return
            }
            item.opacity = 0
            fadeIn.restart()
        }
        NumberAnimation { id: fadeIn; target: screen.item; property: "opacity"; to: 1; duration: 160 }
        // The keyboard comes back to the screen when the dialog closes.
        onEnabledChanged: if (enabled) forceActiveFocus()
    }

    // What is not on screen is not built: each hidden text would still lay
    // itself out, and the first text in each font is the costliest step of
    // a screen.
    Loader {
        anchors.fill: parent
        active: AppShell.phase !== AppShell.Ready
        sourceComponent: StartupView {}
    }

    Loader {
        anchors.fill: parent
        active: AppShell.phase === AppShell.Ready && GroupCount.gate !== GroupCount.None
        sourceComponent: GroupGate {}
    }

    Loader {
        anchors.fill: parent
        active: Alerts.showing
        sourceComponent: AlertLayer {}
    }
    ToastLayer {}

    // The frame's shortcuts; the table decides where each one applies.
    Repeater {
        model: Shortcuts.entries
        Item {
            required property var modelData
            Shortcut {
                sequence: modelData.sequence
                enabled: modelData.bound && AppShell.phase === AppShell.Ready
                onActivated: Shortcuts.trigger(modelData.id)
            }
        }
    }
}
