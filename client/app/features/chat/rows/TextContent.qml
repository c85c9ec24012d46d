// A plain text message, selectable, whose http and https addresses open
// through the row's linkActivated (never by themselves). Nothing in the text
// is read as markup. A selectable text costs more than a drawn one, so a text
// without links is drawn until the pointer comes over it.
import QtQuick
import Plix.App

Item {
    id: content
    required property string text
    property bool mine: false
    property real maxWidth: 400
    signal linkActivated(string url)
    // A long press on a selectable text, which the row's own press cannot
    // see; in the window's coordinates.
    signal held(point at)

    readonly property bool hasLinks: RowText.hasWebLink(text)
    property bool selectable: false
    // A recycled row starts drawn again.
    onTextChanged: selectable = false

    readonly property color ink: mine ? Theme.onAccent : Theme.text
    implicitWidth: shown.item ? (shown.item as Item).implicitWidth : 0
    implicitHeight: shown.item ? (shown.item as Item).implicitHeight : 0
    width: Math.min(implicitWidth, maxWidth)

    HoverHandler {
        onHoveredChanged: if (hovered) content.selectable = true
    }

    Loader {
        id: shown
        width: content.width
        sourceComponent: content.hasLinks || content.selectable ? editable : drawn
    }

    Component {
        id: drawn
        Text {
            objectName: "textBody"
            text: content.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: content.ink
            font.family: Theme.monoFont
            font.pixelSize: 14
        }
    }

    Component {
        id: editable
        TextEdit {
            id: body
            objectName: "textBody"
            readonly property string hoveredLink: hover.hovered
                ? RowText.webLinkAt(text, positionAt(hover.point.position.x, hover.point.position.y)) : ""

            text: content.text
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            readOnly: true
            selectByMouse: true
            persistentSelection: false
            activeFocusOnPress: false
            color: content.ink
            selectionColor: content.mine ? Qt.rgba(1, 1, 1, 0.35)
                                         : Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.3)
            selectedTextColor: color
            font.family: Theme.monoFont
            font.pixelSize: 14

            LinkHighlighter {
                textDocument: body.textDocument
                color: content.mine ? Theme.onAccent : Theme.accent
            }

            HoverHandler {
                id: hover
                cursorShape: body.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.IBeamCursor
            }

            TapHandler {
                acceptedButtons: Qt.LeftButton
                longPressThreshold: 0.35
                onLongPressed: content.held(body.mapToItem(null, point.position.x, point.position.y))
                onTapped: (eventPoint) => {
                    if (body.selectedText.length > 0)
                        return
                    const url = RowText.webLinkAt(body.text, body.positionAt(eventPoint.position.x, eventPoint.position.y))
                    if (url.length > 0)
                        content.linkActivated(url)
                }
            }
        }
    }
}
