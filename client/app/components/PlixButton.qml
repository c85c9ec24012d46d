// The one button of the client: "primary" (filled), "secondary" (outlined),
// "ghost" (text only) or "danger". Enter and Space press it when focused.
import QtQuick
import Plix.App

Rectangle {
    id: button

    property string text
    property string variant: "primary"
    property bool busy: false
    property bool compact: false
    // What a screen reader says when the label has a glyph in it.
    property string accessibleName
    property int fontSize: compact ? 13 : 15
    signal clicked()

    readonly property bool active: enabled && !busy
    readonly property color fill: {
        if (variant === "primary")
            return mouse.pressed ? Theme.accentPressed : Theme.accent
        if (variant === "danger")
            return Theme.danger
        if (variant === "secondary")
            return mouse.pressed ? Theme.border : Theme.surface
        return mouse.containsMouse ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.08) : "transparent"
    }
    readonly property color ink: variant === "primary" || variant === "danger"
        ? Theme.onAccent : (variant === "ghost" ? Theme.accent : Theme.text)

    implicitWidth: Math.max(label.implicitWidth + 40, compact ? 64 : 120)
    implicitHeight: compact ? 36 : 48
    radius: compact ? 10 : 14
    color: fill
    opacity: enabled ? 1 : 0.45
    // Focus shows on every variant: a thicker ring in the text colour.
    border.width: activeFocus ? 2 : (variant === "secondary" ? 1 : 0)
    border.color: activeFocus ? Theme.text : Theme.border
    activeFocusOnTab: true

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName.length > 0 ? accessibleName : text
    // A hidden button is not there for a screen reader either.
    Accessible.ignored: !visible
    Accessible.onPressAction: if (active) button.clicked()
    Keys.onReturnPressed: if (active) button.clicked()
    Keys.onEnterPressed: if (active) button.clicked()
    Keys.onSpacePressed: if (active) button.clicked()

    Behavior on color { ColorAnimation { duration: 120 } }

    Text {
        id: label
        anchors.centerIn: parent
        text: button.text
        textFormat: Text.PlainText
        color: button.ink
        font.family: Theme.monoMediumFont
        font.pixelSize: button.fontSize
        visible: !button.busy
    }

    LoadingDotsSmall {
        anchors.centerIn: parent
        visible: button.busy
        dotColor: button.ink
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        enabled: button.active
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
