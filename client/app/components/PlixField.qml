// A labelled text field. Enter emits `submitted`; the text the user types is
// handed to `edited` so a view-model can reshape it (digits, formatting).
import QtQuick
import QtQuick.Controls.Basic as Controls
import Plix.App

Column {
    id: field

    property string label
    property alias text: input.text
    property alias placeholder: input.placeholderText
    property alias maximumLength: input.maximumLength
    property alias inputMethodHints: input.inputMethodHints
    property alias input: input
    property bool invalid: false
    property bool mono: true
    signal edited(string text)
    signal submitted()

    spacing: 8

    Text {
        text: field.label
        visible: text.length > 0
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.family: Theme.monoFont
        font.pixelSize: 12
        font.letterSpacing: 0.4
    }

    Controls.TextField {
        id: input
        width: field.width
        height: 48
        leftPadding: 16
        rightPadding: 16
        color: Theme.text
        placeholderTextColor: Theme.textMuted
        selectionColor: Theme.accent
        selectedTextColor: Theme.onAccent
        font.family: Theme.monoFont
        font.pixelSize: 16
        Accessible.name: field.label
        background: Rectangle {
            radius: 12
            color: Theme.field
            border.width: input.activeFocus ? 2 : 1
            border.color: field.invalid ? Theme.danger : (input.activeFocus ? Theme.accent : Theme.border)
            Behavior on border.color { ColorAnimation { duration: 120 } }
        }
        // Every change, typed or set by an assistive tool (which types
        // nothing), goes to the view-model; its own reshaped text comes back
        // equal and stops there.
        onTextChanged: field.edited(text)
        onAccepted: field.submitted()
    }
}
