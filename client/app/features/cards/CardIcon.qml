// The card icons (bell, clock, check, chevronRight), drawn so that no font
// needs the glyphs.
import QtQuick

Item {
    id: icon
    property string name
    property color tint
    property int size: 16

    implicitWidth: size
    implicitHeight: size

    // check: two strokes
    Item {
        anchors.fill: parent
        visible: icon.name === "check"
        Rectangle { x: icon.size * 0.12; y: icon.size * 0.52; width: icon.size * 0.36; height: 2; radius: 1; rotation: 45; color: icon.tint }
        Rectangle { x: icon.size * 0.32; y: icon.size * 0.44; width: icon.size * 0.62; height: 2; radius: 1; rotation: -50; color: icon.tint }
    }
    // chevronRight: the corner of a square
    Rectangle {
        visible: icon.name === "chevronRight"
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: -icon.size * 0.1
        width: icon.size * 0.45
        height: width
        rotation: 45
        color: "transparent"
        border.width: 0
        Rectangle { anchors.top: parent.top; anchors.right: parent.right; width: parent.width; height: 2; color: icon.tint }
        Rectangle { anchors.top: parent.top; anchors.right: parent.right; width: 2; height: parent.height; color: icon.tint }
    }
    // clock: a ring with two hands
    Rectangle {
        visible: icon.name === "clock"
        anchors.fill: parent
        anchors.margins: 1
        radius: width / 2
        color: "transparent"
        border.width: 2
        border.color: icon.tint
        Rectangle { x: parent.width / 2 - 1; y: parent.height * 0.22; width: 2; height: parent.height * 0.3; color: icon.tint }
        Rectangle { x: parent.width / 2 - 1; y: parent.height / 2 - 1; width: parent.width * 0.26; height: 2; color: icon.tint }
    }
    // bell: a dome on a rim with a clapper
    Item {
        anchors.fill: parent
        visible: icon.name === "bell"
        Rectangle {
            x: icon.size * 0.22; y: icon.size * 0.1; width: icon.size * 0.56; height: icon.size * 0.66
            radius: width / 2; color: icon.tint
        }
        Rectangle { x: icon.size * 0.12; y: icon.size * 0.62; width: icon.size * 0.76; height: icon.size * 0.14; radius: 2; color: icon.tint }
        Rectangle { x: icon.size * 0.42; y: icon.size * 0.78; width: icon.size * 0.16; height: icon.size * 0.16; radius: width / 2; color: icon.tint }
    }
}
