// A video: its thumbnail in a box of the video's shape, a play mark and the
// length. Opening it is the screen's.
import QtQuick
import Plix.App

Item {
    id: video
    required property var media
    property bool localAllowed: false
    signal opened()

    readonly property size box: RowText.mediaBox(media ? media.width ?? 0 : 0, media ? media.height ?? 0 : 0, 240, 96)

    implicitWidth: box.width
    implicitHeight: box.height
    Accessible.role: Accessible.Button
    Accessible.name: I18n.text("chatRow.playVideo", I18n.revision)

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Theme.dark ? "#0A1118" : "#2A3440"
    }

    Image {
        objectName: "videoThumbnail"
        anchors.fill: parent
        source: video.media ? RowText.mediaSource(video.media.thumbnailUrl ?? "", video.localAllowed) : ""
        asynchronous: true
        autoTransform: true
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: video.box.width * 2
        sourceSize.height: video.box.height * 2
    }

    Rectangle {
        objectName: "playMark"
        anchors.centerIn: parent
        width: 44
        height: 44
        radius: 22
        color: Qt.rgba(0, 0, 0, 0.45)
        border.color: "white"
        border.width: 1.5
        Text {
            anchors.centerIn: parent
            anchors.horizontalCenterOffset: 2
            text: "▶"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 18
        }
    }

    Rectangle {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 6
        visible: length.text.length > 0
        width: length.implicitWidth + 10
        height: length.implicitHeight + 4
        radius: 4
        color: Qt.rgba(0, 0, 0, 0.55)
        Text {
            id: length
            objectName: "videoDuration"
            anchors.centerIn: parent
            text: RowText.duration(video.media ? video.media.durationMs ?? 0 : 0)
            textFormat: Text.PlainText
            color: "white"
            font.family: Theme.monoFont
            font.pixelSize: 10
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: video.opened()
    }
}
