// A plain text message: selectable, and its http and https addresses open
// through the row's linkActivated (never by themselves). Nothing in the text
// is read as markup.
import QtQuick
import Plix.App

TextEdit {
    id: body
    objectName: "textBody"
    property bool mine: false
    property real maxWidth: 400

    readonly property string hoveredLink: hover.hovered
        ? RowText.webLinkAt(text, positionAt(hover.point.position.x, hover.point.position.y)) : ""

    width: Math.min(implicitWidth, maxWidth)
    textFormat: TextEdit.PlainText
    wrapMode: TextEdit.Wrap
    readOnly: true
    selectByMouse: true
    persistentSelection: false
    activeFocusOnPress: false
    color: mine ? Theme.onAccent : Theme.text
    selectionColor: mine ? Qt.rgba(1, 1, 1, 0.35) : Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.3)
    selectedTextColor: color
    font.family: Theme.monoFont
    font.pixelSize: 14

    LinkHighlighter {
        textDocument: body.textDocument
        color: body.mine ? Theme.onAccent : Theme.accent
    }

    HoverHandler {
        id: hover
        cursorShape: body.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.IBeamCursor
    }

    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: (eventPoint) => {
            if (body.selectedText.length > 0)
                return
            const url = RowText.webLinkAt(body.text, body.positionAt(eventPoint.position.x, eventPoint.position.y))
            if (url.length > 0)
                body.linkActivated(url)
        }
    }
}
