// A setting with a title, an optional hint and an on/off switch. `toggled`
// asks for the other state; the row shows `checked` as the view-model has it.
import QtQuick
import Plix.App

Item {
    id: row
    property string title
    property string hint
    property bool checked: false
    signal toggled(bool on)

    implicitHeight: Math.max(labels.implicitHeight, 28) + 24
    opacity: enabled ? 1 : 0.5
    Accessible.role: Accessible.CheckBox
    Accessible.name: title
    Accessible.checked: checked
    Accessible.onToggleAction: if (enabled) row.toggled(!row.checked)
    activeFocusOnTab: true
    Keys.onSpacePressed: if (enabled) row.toggled(!row.checked)
    Keys.onReturnPressed: if (enabled) row.toggled(!row.checked)
    Keys.onEnterPressed: if (enabled) row.toggled(!row.checked)

    Column {
        id: labels
        anchors.left: parent.left
        anchors.right: knob.left
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Text {
            width: parent.width
            text: row.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.text
            font.family: Theme.monoMediumFont
            font.pixelSize: 14
        }
        Text {
            width: parent.width
            visible: text.length > 0
            text: row.hint
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.textMuted
            font.family: Theme.monoFont
            font.pixelSize: 12
        }
    }

    Rectangle {
        id: knob
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 48
        height: 28
        radius: 14
        color: row.checked ? Theme.accent : Theme.field
        border.width: row.activeFocus ? 2 : (row.checked ? 0 : 1)
        border.color: row.activeFocus ? Theme.text : Theme.border
        Behavior on color { ColorAnimation { duration: 120 } }
        Rectangle {
            width: 22
            height: 22
            radius: 11
            y: 3
            x: row.checked ? parent.width - width - 3 : 3
            color: row.checked ? Theme.onAccent : Theme.textMuted
            Behavior on x { NumberAnimation { duration: 120 } }
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: row.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: row.toggled(!row.checked)
    }
}
