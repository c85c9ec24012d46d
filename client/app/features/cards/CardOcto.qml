// The alarm octopus: a round head with eyes beside the alarm's clock. Its
// colour says the state: ringing, done or idle. Nothing moves, so a card at
// rest costs no frames.
import QtQuick
import Plix.App

Row {
    id: octo
    property string clock
    property string clockLabel
    property bool hero: true
    property string state: "idle"

    readonly property color tint: state === "ringing" ? Theme.danger : state === "done" ? Theme.success : Theme.accent
    readonly property int head: hero ? 56 : 32
    spacing: 12

    Item {
        width: octo.head
        height: octo.head * 1.15
        Rectangle {
            id: dome
            width: octo.head
            height: octo.head
            radius: width / 2
            color: octo.tint
            border.width: octo.state === "ringing" ? 3 : 0
            border.color: Qt.lighter(octo.tint, 1.4)
            Repeater {
                model: 2
                delegate: Rectangle {
                    required property int index
                    width: octo.head * 0.16
                    height: width
                    radius: width / 2
                    x: dome.width * (index ? 0.58 : 0.26)
                    y: dome.height * 0.38
                    color: "white"
                    Rectangle {
                        anchors.centerIn: parent
                        width: parent.width * 0.5
                        height: width
                        radius: width / 2
                        color: "#1d1d1f"
                    }
                }
            }
        }
        Repeater {
            model: 4
            delegate: Rectangle {
                required property int index
                width: octo.head * 0.14
                height: octo.head * 0.3
                radius: width / 2
                x: octo.head * (0.12 + index * 0.22)
                y: octo.head * 0.82
                color: octo.tint
            }
        }
    }

    Column {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        visible: octo.clock.length > 0 || octo.clockLabel.length > 0
        Text {
            text: octo.clock
            textFormat: Text.PlainText
            color: Theme.text
            font.family: Theme.monoMediumFont
            font.pixelSize: octo.hero ? 28 : 18
        }
        Text {
            visible: text.length > 0
            text: octo.clockLabel
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.family: Theme.monoFont
            font.pixelSize: 12
        }
    }
}
