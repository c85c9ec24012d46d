// A picture: a box of the picture's upright shape before it loads, decoded
// off the GUI thread at the box's size and turned as its EXIF says. A picture
// the service is still processing, or one that is gone, says so in its box.
import QtQuick
import Plix.App

Item {
    id: image
    required property var media
    property bool localAllowed: false
    property bool uploading: false
    signal opened()

    readonly property string mediaState: media && media.state ? media.state : "ready"
    readonly property string source: mediaState === "ready" && media ? RowText.mediaSource(media.url ?? "", localAllowed) : ""
    readonly property size box: RowText.mediaBox(media ? media.width ?? 0 : 0, media ? media.height ?? 0 : 0, 240, 72)
    // An own send on its way may have no picture to show yet; that is not a failure.
    readonly property bool broken: mediaState === "unavailable" || picture.status === Image.Error
                                   || (mediaState === "ready" && source.length === 0 && !localAllowed)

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
            text: image.broken ? I18n.text("chatRow.imageUnavailable", I18n.revision)
                               : I18n.text("chatRow.imagePending", I18n.revision)
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.family: Theme.monoFont
            font.pixelSize: 11
        }
    }

    MouseArea {
        anchors.fill: parent
        enabled: image.mediaState === "ready"
        cursorShape: Qt.PointingHandCursor
        onClicked: image.opened()
    }
}
