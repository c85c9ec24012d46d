// Three dots pulsing one after another while something loads. They pulse
// only while shown: a running animation keeps the window drawing frames even
// when nothing of it is on screen.
import QtQuick

Row {
    id: dots
    spacing: 10

    Repeater {
        model: 3

        Rectangle {
            id: dot
            required property int index
            width: 10
            height: 10
            radius: 5
            color: "#1B6CA8"
            opacity: 0.25

            // The resting value is a constant, not a binding; qmllint 6.4 treats it as one.
            SequentialAnimation on opacity { // qmllint disable property
                running: dots.visible
                loops: Animation.Infinite
                PauseAnimation { duration: dot.index * 160 }
                NumberAnimation { to: 1.0; duration: 320; easing.type: Easing.InOutQuad }
                NumberAnimation { to: 0.25; duration: 320; easing.type: Easing.InOutQuad }
                PauseAnimation { duration: (2 - dot.index) * 160 }
            }
        }
    }
}
