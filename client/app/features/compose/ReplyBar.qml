// Above the composer's field while a reply is chosen: who is quoted, a line
// of what they said, and a button that drops the reply.
import QtQuick
import Plix.App

Item {
    id: bar
    required property string senderName
    required property string preview
    signal closeRequested()

    implicitHeight: 44

    Rectangle {
        id: strip
        width: 3
        height: parent.height - 8
        anchors.verticalCenter: parent.verticalCenter
        radius: 1.5
        color: Theme.accent
    }
    Column {
        anchors.left: strip.right
        anchors.leftMargin: 10
        anchors.right: close.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            objectName: "replyBarTitle"
            width: parent.width
            elide: Text.ElideRight
            text: I18n.text("composeReply.title", I18n.revision).replace("{name}", RowText.isolated(bar.senderName))
            textFormat: Text.PlainText
            color: Theme.accent
            font.family: Theme.monoMediumFont
            font.pixelSize: 12
        }
        Text {
            objectName: "replyBarPreview"
            width: parent.width
            elide: Text.ElideRight
            maximumLineCount: 1
            text: bar.preview
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.family: Theme.monoFont
            font.pixelSize: 12
        }
    }
    ComposerTool {
        id: close
        objectName: "replyBarClose"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        glyph: "×"
        label: I18n.text("composeReply.close", I18n.revision)
        onClicked: bar.closeRequested()
    }
}
