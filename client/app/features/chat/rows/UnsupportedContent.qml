// A kind of message this version cannot draw: its preview text if it has
// one, and a note.
import QtQuick
import Plix.App

Column {
    id: unsupported
    required property string text
    property bool mine: false
    property real maxWidth: 400
    spacing: 2

    Text {
        visible: unsupported.text.length > 0
        width: Math.min(implicitWidth, unsupported.maxWidth)
        wrapMode: Text.Wrap
        text: unsupported.text
        textFormat: Text.PlainText
        color: unsupported.mine ? Theme.onAccent : Theme.text
        font.family: Theme.monoFont
        font.pixelSize: 14
    }
    Text {
        objectName: "unsupportedNote"
        width: Math.min(implicitWidth, unsupported.maxWidth)
        wrapMode: Text.Wrap
        text: I18n.text("chatRow.unsupported", I18n.revision)
        textFormat: Text.PlainText
        color: unsupported.mine ? Theme.onAccent : Theme.textMuted
        opacity: unsupported.mine ? 0.8 : 1
        font.family: Theme.monoFont
        font.pixelSize: 12
        font.italic: true
    }
}
