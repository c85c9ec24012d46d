// A sticker: its still picture on no bubble, in a fixed square.
import QtQuick
import Plix.App

Item {
    id: sticker
    required property var media
    property bool localAllowed: false

    implicitWidth: 120
    implicitHeight: 120

    Image {
        id: picture
        objectName: "stickerPicture"
        anchors.fill: parent
        source: sticker.media ? RowText.mediaSource(sticker.media.url ?? "", sticker.localAllowed) : ""
        asynchronous: true
        fillMode: Image.PreserveAspectFit
        sourceSize.width: 240
        sourceSize.height: 240
    }
    Loader {
        anchors.centerIn: parent
        active: picture.status !== Image.Ready
        sourceComponent: Text {
            text: I18n.text("conversations.previewSticker", I18n.revision)
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.family: Theme.monoFont
            font.pixelSize: 11
        }
    }
}
