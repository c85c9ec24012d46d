// The message a reply quotes: its sender and a line of it, or that it was
// unsent or is no longer there.
import QtQuick
import Plix.App

Rectangle {
    id: quote
    required property string senderName
    required property string text
    required property string quoteState
    property bool mine: false
    property real maxWidth: 400

    readonly property string shown: {
        const state = quoteState.toUpperCase()
        if (state === "RECALLED")
            return I18n.text("chatRow.quoteUnsent", I18n.revision)
        if (state === "UNAVAILABLE")
            return I18n.text("chatRow.quoteUnavailable", I18n.revision)
        return text
    }
    readonly property color ink: mine ? Theme.onAccent : Theme.text

    implicitWidth: Math.max(who.implicitWidth, said.implicitWidth) + 18
    width: Math.min(implicitWidth, maxWidth)
    implicitHeight: lines.implicitHeight + 10
    radius: 6
    color: mine ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.08)

    Rectangle {
        width: 3
        height: parent.height
        radius: 1.5
        color: quote.mine ? Theme.onAccent : Theme.accent
        opacity: 0.7
    }
    Column {
        id: lines
        x: 11
        y: 5
        width: parent.width - 17
        spacing: 1
        Text {
            id: who
            visible: quote.senderName.length > 0 && quote.quoteState.toUpperCase() !== "UNAVAILABLE"
            width: Math.min(implicitWidth, lines.width)
            elide: Text.ElideRight
            text: quote.senderName
            textFormat: Text.PlainText
            color: quote.ink
            opacity: 0.85
            font.family: Theme.monoMediumFont
            font.pixelSize: 11
        }
        Text {
            id: said
            objectName: "quoteText"
            width: Math.min(implicitWidth, lines.width)
            elide: Text.ElideRight
            maximumLineCount: 2
            wrapMode: Text.Wrap
            text: quote.shown
            textFormat: Text.PlainText
            color: quote.ink
            opacity: 0.8
            font.family: Theme.monoFont
            font.pixelSize: 12
            font.italic: quote.quoteState.toUpperCase() === "RECALLED" || quote.quoteState.toUpperCase() === "UNAVAILABLE"
        }
    }
}
