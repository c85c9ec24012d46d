// Where an unsent message was: "You unsent a message" or "{name} unsent a message".
import QtQuick
import Plix.App

Item {
    id: recalled
    required property bool mine
    required property string senderName
    readonly property string spoken: caption.text
    implicitHeight: caption.implicitHeight + 8

    function anchorPoint() {
        return Qt.point(width / 2, height / 2)
    }

    Text {
        id: caption
        objectName: "recalledText"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 64)
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideMiddle
        text: recalled.mine ? I18n.text("chatRow.youUnsent", I18n.revision)
                            : I18n.text("chatRow.someoneUnsent", I18n.revision).replace("{name}", RowText.isolated(recalled.senderName))
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.family: Theme.monoFont
        font.pixelSize: 12
        font.italic: true
    }
}
