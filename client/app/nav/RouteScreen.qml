// A screen of the path table whose feature is not on the desktop: its title,
// what is going on, and the way back. `phoneApp` screens belong to areas
// the desktop client does not offer.
import QtQuick
import Plix.App
import "../components"

Rectangle {
    id: screen
    objectName: "routeScreen"
    // The path shown; the split pane sets it, elsewhere the top of the stack.
    property string path: Nav.current
    property bool phoneApp: false
    // In the split pane there is nothing to go back to but the list.
    property bool inPane: false
    readonly property var route: Nav.routeOf(path)

    color: Theme.background

    ScreenHeader {
        id: header
        width: parent.width
        title: I18n.text(screen.route.titleKey, I18n.revision)
        showBack: !screen.inPane || Nav.canGoBack
        onBack: Nav.canGoBack ? Nav.back() : Nav.reset("/")
    }

    Notice {
        objectName: "routeNotice"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: header.height / 2
        glyph: screen.phoneApp ? "phone" : "clock"
        title: I18n.text(screen.route.titleKey, I18n.revision)
        body: I18n.text(screen.phoneApp ? "frame.phoneAppBody" : "frame.placeholderBody", I18n.revision)
        detail: screen.path
    }
}
