// A row of a list: a leading item (avatar or icon), a title with an optional
// subtitle, and an optional trailing badge.
import QtQuick
import Plix.App

Rectangle {
    id: row
    property string title
    property string subtitle
    property string badge
    property bool showBadge: false
    // The keyboard's current row in a list that keeps focus elsewhere.
    property bool highlighted: false
    property alias leading: leadingSlot.data
    signal clicked()

    implicitHeight: subtitle.length > 0 ? 64 : 52
    color: mouse.pressed ? Theme.border : (mouse.containsMouse || highlighted ? Theme.surfaceRaised : "transparent")
    Accessible.role: Accessible.ListItem
    Accessible.name: title
    Accessible.onPressAction: row.clicked()
    activeFocusOnTab: true
    Keys.onReturnPressed: row.clicked()
    Keys.onEnterPressed: row.clicked()
    Keys.onSpacePressed: row.clicked()
    border.width: activeFocus ? 2 : 0
    border.color: Theme.accent

    Item {
        id: leadingSlot
        width: childrenRect.width
        height: parent.height
        anchors.left: parent.left
        anchors.leftMargin: 16
    }

    Column {
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: leadingSlot.right
        anchors.leftMargin: leadingSlot.width > 0 ? 12 : 0
        anchors.right: trailing.left
        anchors.rightMargin: 12
        spacing: 2
        Text {
            width: parent.width
            text: row.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.text
            font.family: Theme.monoMediumFont
            font.pixelSize: 15
        }
        Text {
            width: parent.width
            visible: row.subtitle.length > 0
            text: row.subtitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.textMuted
            font.family: Theme.monoFont
            font.pixelSize: 13
        }
    }

    Badge {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        label: row.badge
        shown: row.showBadge
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: row.clicked()
    }
}
