// A Markdown message: the escaped rich text the timeline rendered (raw HTML
// in the source stays text, images show their description). Links go to the
// row's linkActivated; nothing opens by itself.
import QtQuick
import Plix.App

Text {
    id: body
    objectName: "markdownBody"
    required property string html
    property bool mine: false
    property real maxWidth: 400

    width: Math.min(implicitWidth, maxWidth)
    text: RowText.richText(html)
    textFormat: Text.RichText
    wrapMode: Text.Wrap
    color: mine ? Theme.onAccent : Theme.text
    linkColor: mine ? Theme.onAccent : Theme.accent
    font.family: Theme.monoFont
    font.pixelSize: 14

    HoverHandler {
        cursorShape: body.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
