// A day or time separator between runs of messages.
import QtQuick
import Plix.App

Item {
    id: time
    required property string label
    implicitHeight: pill.height + 8

    Rectangle {
        id: pill
        anchors.centerIn: parent
        width: caption.implicitWidth + 16
        height: caption.implicitHeight + 6
        radius: height / 2
        color: Theme.surfaceRaised
        Text {
            id: caption
            objectName: "timeLabel"
            anchors.centerIn: parent
            text: time.label
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.family: Theme.monoFont
            font.pixelSize: 11
        }
    }
}
