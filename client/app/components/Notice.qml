// A quiet centred message: a title, a line of explanation and, when given,
// an action under them.
import QtQuick
import Plix.App

Column {
    id: notice
    property string title
    property string body
    property string detail
    property string actionText
    property string glyph
    signal action()

    spacing: 14
    width: Math.min(380, parent ? parent.width - 64 : 380)

    Rectangle {
        visible: notice.glyph.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        width: 64
        height: 64
        radius: 20
        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, Theme.dark ? 0.2 : 0.1)
        TabIcon {
            anchors.centerIn: parent
            width: 28
            height: 28
            name: notice.glyph
            color: Theme.accent
        }
    }
    Text {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: notice.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.text
        font.family: Theme.pixelFont
        font.pixelSize: 22
    }
    Text {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: notice.body
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        lineHeight: 1.25
        color: Theme.textMuted
        font.family: Theme.monoFont
        font.pixelSize: 14
    }
    Text {
        visible: notice.detail.length > 0
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: notice.detail
        textFormat: Text.PlainText
        elide: Text.ElideMiddle
        color: Theme.textMuted
        opacity: 0.7
        font.family: Theme.monoFont
        font.pixelSize: 12
    }
    Item { width: 1; height: 6; visible: notice.actionText.length > 0 }
    PlixButton {
        visible: notice.actionText.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        variant: "secondary"
        compact: true
        text: notice.actionText
        onClicked: notice.action()
    }
}
