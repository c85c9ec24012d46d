// A sticker: its picture on no bubble, in a fixed square. A random sticker
// shows its result's still picture, except right after the user sent it:
// then the open chat lets its animation play once.
import QtQuick
import Plix.App

Item {
    id: sticker
    required property var media
    property bool localAllowed: false
    property string messageId: ""
    // The open chat's view (consumePlayOnce), or null: stills only.
    property var playOnce: null
    property bool playing: false

    readonly property bool random: !!sticker.media && sticker.media.random === true
    readonly property string still: {
        if (!sticker.media)
            return ""
        const stillUrl = sticker.media.thumbnailUrl ?? ""
        return sticker.random && stillUrl.length > 0 ? stillUrl : sticker.media.url ?? ""
    }

    function claim() {
        if (!sticker.playing && sticker.random && sticker.playOnce !== null && sticker.messageId.length > 0
                && sticker.playOnce.consumePlayOnce(sticker.messageId))
            sticker.playing = true
    }
    // A recycled row shows another message: its own sticker decides.
    onMessageIdChanged: {
        sticker.playing = false
        sticker.claim()
    }
    Component.onCompleted: sticker.claim()

    implicitWidth: 120
    implicitHeight: 120

    Image {
        id: picture
        objectName: "stickerPicture"
        anchors.fill: parent
        visible: !sticker.playing
        source: RowText.mediaSource(sticker.still, sticker.localAllowed)
        asynchronous: true
        fillMode: Image.PreserveAspectFit
        sourceSize.width: 240
        sourceSize.height: 240
    }
    Loader {
        anchors.fill: parent
        active: sticker.playing
        sourceComponent: AnimatedImage {
            objectName: "stickerAnimation"
            source: RowText.mediaSource(sticker.media.url ?? "", sticker.localAllowed)
            fillMode: Image.PreserveAspectFit
            playing: true
            // Once through, then the still picture of the result.
            onCurrentFrameChanged: {
                if (frameCount > 0 && currentFrame === frameCount - 1)
                    sticker.playing = false
            }
            onStatusChanged: {
                if (status === AnimatedImage.Error || (status === AnimatedImage.Ready && frameCount <= 1))
                    sticker.playing = false
            }
        }
    }
    Loader {
        anchors.centerIn: parent
        active: !sticker.playing && picture.status !== Image.Ready
        sourceComponent: Text {
            text: I18n.text("conversations.previewSticker", I18n.revision)
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.family: Theme.monoFont
            font.pixelSize: 11
        }
    }
}
