// A small round button beside the composer's field (attach, stickers,
// voice), named for screen readers; `on` while its panel is open.
import QtQuick
import Plix.App

Rectangle {
    id: tool
    property string glyph
    property string label
    property bool on: false
    signal clicked()

    width: 32
    height: 32
    radius: 16
    color: tool.on ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16)
                   : (mouse.containsMouse ? Theme.surfaceRaised : "transparent")
    Accessible.role: Accessible.Button
    Accessible.name: tool.label
    Accessible.onPressAction: tool.clicked()

    Text {
        anchors.centerIn: parent
        text: tool.glyph
        textFormat: Text.PlainText
        color: tool.on ? Theme.accent : Theme.textMuted
        font.pixelSize: 18
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: tool.clicked()
    }
}
