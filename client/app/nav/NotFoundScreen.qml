// A path with no screen: say so and offer the way back.
import QtQuick
import Plix.App
import "../components"

Rectangle {
    color: Theme.background
    Column {
        anchors.centerIn: parent
        spacing: 16
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "404"
            textFormat: Text.PlainText
            color: Theme.text
            font.family: Theme.pixelFont
            font.pixelSize: 32
        }
        PlixButton {
            anchors.horizontalCenter: parent.horizontalCenter
            text: I18n.text("common.back", I18n.revision)
            onClicked: Nav.canGoBack ? Nav.back() : Nav.reset("/")
        }
    }
}
