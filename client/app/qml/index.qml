// Root layout: the loading view until the client is ready, then the screen on
// top of the navigation stack, with the alert and toast hosts above it.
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

    Loader {
        id: screen
        objectName: "screen"
        anchors.fill: parent
        active: AppShell.phase === AppShell.Ready
        source: active ? Qt.resolvedUrl(Nav.pageFor(Nav.current)) : ""
        focus: true
        onLoaded: { item.opacity = 0; fadeIn.restart() }
        NumberAnimation { id: fadeIn; target: screen.item; property: "opacity"; to: 1; duration: 160 }
    }

    StartupView {
        anchors.fill: parent
        visible: AppShell.phase !== AppShell.Ready
    }

    AlertLayer {}
    ToastLayer {}
}
