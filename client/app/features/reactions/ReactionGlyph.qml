// One reaction drawn: its symbol as plain text, or its https image.
import QtQuick
import Plix.App

Item {
    id: glyph
    required property string emoji
    required property string assetUrl
    property int size: 20
    implicitWidth: size
    implicitHeight: size

    Text {
        anchors.centerIn: parent
        visible: glyph.assetUrl === ""
        text: glyph.emoji
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: glyph.size * 0.8
    }
    Image {
        anchors.fill: parent
        visible: glyph.assetUrl !== ""
        source: glyph.assetUrl
        sourceSize.width: glyph.size * 2
        sourceSize.height: glyph.size * 2
        fillMode: Image.PreserveAspectFit
        asynchronous: true
    }
}
