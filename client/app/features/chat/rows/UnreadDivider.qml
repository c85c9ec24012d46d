// The line above the first unread message.
import QtQuick
import Plix.App

Item {
    id: divider
    required property string label
    implicitHeight: caption.implicitHeight + 8

    Rectangle {
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: caption.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        height: 1
        color: Theme.danger
        opacity: 0.6
    }
    Text {
        id: caption
        objectName: "dividerLabel"
        anchors.centerIn: parent
        text: divider.label.length > 0 ? divider.label : I18n.text("chatRow.newMessages", I18n.revision)
        textFormat: Text.PlainText
        color: Theme.danger
        font.family: Theme.monoMediumFont
        font.pixelSize: 11
    }
    Rectangle {
        anchors.left: caption.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        height: 1
        color: Theme.danger
        opacity: 0.6
    }
}
