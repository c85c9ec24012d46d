// A notice of the conversation itself (someone joined, a mini-app notice),
// centred and quiet.
import QtQuick
import Plix.App

Item {
    id: system
    required property string label
    implicitHeight: caption.implicitHeight + 8

    Text {
        id: caption
        objectName: "systemText"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 64)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: system.label
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.family: Theme.monoFont
        font.pixelSize: 12
    }
}
