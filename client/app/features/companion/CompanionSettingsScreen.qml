// "/chat/big-octopus/settings": mute the companion, or clear the chat after
// a confirmation. The view ignores taps while a change runs.
import QtQuick
import Plix.App
import "../../components"

Rectangle {
    id: screen
    objectName: "companionSettingsScreen"
    property string path: Nav.current
    property bool inPane: false
    // This screen's own view-model, destroyed with it.
    readonly property var view: Companion.openSettings(screen)

    color: Theme.background

    ScreenHeader {
        id: header
        width: parent.width
        title: I18n.text("screens.companionSettings", I18n.revision)
        showBack: !screen.inPane || Nav.canGoBack
        onBack: Nav.canGoBack ? Nav.back() : Nav.reset("/")
    }

    Column {
        anchors.top: header.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: 24
        width: Math.min(560, parent.width - 48)
        spacing: 16
        enabled: view.available && !view.busy

        PlixButton {
            objectName: "companionMute"
            width: parent.width
            variant: "secondary"
            busy: view.busy
            text: I18n.text(view.muted ? "companion.unmute" : "companion.mute", I18n.revision)
            onClicked: view.toggleMute()
        }
        PlixButton {
            objectName: "companionClear"
            width: parent.width
            variant: "danger"
            text: I18n.text("companion.clearHistory", I18n.revision)
            onClicked: view.clearHistory()
        }
    }
}
