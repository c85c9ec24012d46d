// Inline text that acts like a link.
import QtQuick
import Plix.App

Text {
    id: link
    signal activated()
    textFormat: Text.PlainText
    color: Theme.accent
    font.family: Theme.monoMediumFont
    font.underline: mouse.containsMouse || activeFocus
    activeFocusOnTab: true
    Accessible.role: Accessible.Link
    Accessible.name: text
    Keys.onReturnPressed: link.activated()
    Keys.onSpacePressed: link.activated()

    MouseArea {
        id: mouse
        anchors.fill: parent
        anchors.margins: -4
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: link.activated()
    }
}
