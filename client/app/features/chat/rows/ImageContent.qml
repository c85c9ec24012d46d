// A picture: a box of the picture's upright shape before it loads, decoded
// off the GUI thread at the box's size and turned as its EXIF says. A picture
// the service is still processing, or one that is gone, says so in its box; a
// ready one that failed to load offers a tap to ask for it again while the
// screen's retry budget lasts.
import QtQuick
import Plix.App

Item {
    id: image
    required property var media
    property bool localAllowed: false
    property bool uploading: false
    property bool retryOffered: false
    property bool retriesLeft: true
    signal opened()
    signal retryRequested()

    onMediaChanged: retriesLeft = true

    readonly property string mediaState: media && media.state ? media.state : "ready"
    readonly property string source: mediaState === "ready" && media ? RowText.mediaSource(media.url ?? "", localAllowed) : ""
    readonly property size box: RowText.mediaBox(media ? media.width ?? 0 : 0, media ? media.height ?? 0 : 0, 240, 72)
    // An own send on its way may have no picture to show yet; that is not a failure.
    readonly property bool broken: mediaState === "unavailable" || picture.status === Image.Error
                                   || (mediaState === "ready" && source.length === 0 && !localAllowed)
    readonly property bool canRetry: retryOffered && retriesLeft && mediaState === "ready" && picture.status === Image.Error

    // The screen's answer to retryRequested: {requested, exhausted}.
    function retried(answer) {
        if (!answer)
            return
        image.retriesLeft = !answer.exhausted
        if (answer.requested) {
            // Loaded again even when the address did not change.
            picture.source = ""
            picture.source = Qt.binding(() => image.source)
        }
    }

    implicitWidth: box.width
    implicitHeight: box.height

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.surfaceRaised
        border.color: Theme.border
        border.width: 1
        visible: picture.status !== Image.Ready
    }

    Image {
        id: picture
        objectName: "imagePicture"
        anchors.fill: parent
        source: image.source
        asynchronous: true
        autoTransform: true
        cache: true
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: image.box.width * 2
        sourceSize.height: image.box.height * 2
        opacity: image.uploading ? 0.6 : 1
    }

    Loader {
        anchors.centerIn: parent
        active: image.mediaState === "pending" || image.broken
        sourceComponent: Text {
            objectName: "imageState"
            width: image.width - 16
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: image.canRetry ? I18n.text("mediaSend.photoRetry", I18n.revision)
                  : image.broken ? I18n.text("chatRow.imageUnavailable", I18n.revision)
                  : I18n.text("chatRow.imagePending", I18n.revision)
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.family: Theme.monoFont
            font.pixelSize: 11
        }
    }

    MouseArea {
        anchors.fill: parent
        objectName: "imageTap"
        enabled: image.mediaState === "ready"
        cursorShape: Qt.PointingHandCursor
        onClicked: image.canRetry ? image.retryRequested() : image.opened()
    }
}
