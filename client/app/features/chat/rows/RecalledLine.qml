// Where an unsent message was: "You unsent a message" or "{name} unsent a message".
import QtQuick
import Plix.App

Item {
    id: recalled
    required property string label
    implicitHeight: caption.implicitHeight + 8

    Text {
        id: caption
        objectName: "recalledText"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 64)
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideMiddle
        text: recalled.label
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.family: Theme.monoFont
        font.pixelSize: 12
        font.italic: true
    }
}
