// Three small pulsing dots: work in progress inside a control.
import QtQuick

Row {
    id: dots
    property color dotColor: "white"
    spacing: 6

    Repeater {
        model: 3
        Rectangle {
            id: dot
            required property int index
            width: 6
            height: 6
            radius: 3
            color: dots.dotColor
            opacity: 0.3
            // The resting value is a constant, not a binding; qmllint 6.4 treats it as one.
            SequentialAnimation on opacity { // qmllint disable property
                running: dots.visible
                loops: Animation.Infinite
                PauseAnimation { duration: dot.index * 120 }
                NumberAnimation { to: 1.0; duration: 240 }
                NumberAnimation { to: 0.3; duration: 240 }
                PauseAnimation { duration: (2 - dot.index) * 120 }
            }
        }
    }
}
