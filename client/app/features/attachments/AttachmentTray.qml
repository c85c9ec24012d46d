// The composer's attachment tray: a thumbnail per photo or video with its
// upload progress, a retry on a failed one and a remove on each. The chat
// screen makes the tray's view with Attachments.openTray and sets its
// conversation.
import QtQuick
import Plix.App

Item {
    id: tray
    required property AttachmentTrayView view

    visible: view.count > 0
    implicitHeight: visible ? 88 : 0
    Accessible.role: Accessible.List
    Accessible.name: I18n.text("attachments.tray", I18n.revision)

    ListView {
        id: list
        anchors.fill: parent
        anchors.margins: 8
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        model: tray.view
        delegate: Item {
            id: cell
            required property string itemId
            required property string kind
            required property url localUrl
            required property string status
            required property real progress
            required property bool failed

            width: 72
            height: 72

            Rectangle {
                anchors.fill: parent
                radius: 8
                color: Theme.surfaceRaised
                border.color: cell.failed ? Theme.danger : Theme.border
                clip: true

                Image {
                    anchors.fill: parent
                    visible: cell.kind === "image"
                    source: cell.kind === "image" ? cell.localUrl : ""
                    sourceSize.width: 144
                    sourceSize.height: 144
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
                Text {
                    anchors.centerIn: parent
                    visible: cell.kind === "video"
                    text: "▶"
                    color: Theme.textMuted
                    font.pixelSize: 24
                    textFormat: Text.PlainText
                }
                // Progress while preparing and uploading: the photo dimmed
                // until it is in storage, with the share sent so far.
                Rectangle {
                    anchors.fill: parent
                    visible: cell.status === "preparing" || cell.status === "uploading"
                    color: Qt.rgba(0, 0, 0, 0.35)
                    Text {
                        anchors.centerIn: parent
                        text: Math.round(cell.progress * 100) + "%"
                        color: "white"
                        font.pixelSize: 13
                        textFormat: Text.PlainText
                    }
                }
                Rectangle {
                    anchors.left: parent.left
                    anchors.bottom: parent.bottom
                    height: 4
                    width: parent.width * (cell.status === "preparing" ? 0.05 : cell.progress)
                    visible: cell.status === "preparing" || cell.status === "uploading"
                    color: Theme.accent
                }
                Rectangle {
                    anchors.fill: parent
                    visible: cell.failed
                    color: Theme.scrim
                    Text {
                        anchors.centerIn: parent
                        text: I18n.text("common.retry", I18n.revision)
                        color: Theme.onAccent
                        font.pixelSize: 12
                        textFormat: Text.PlainText
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: tray.view.retry(cell.itemId)
                    }
                }
            }
            Rectangle {
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 4
                width: 20
                height: 20
                radius: 10
                color: Theme.text
                Accessible.role: Accessible.Button
                Accessible.name: I18n.text("attachments.remove", I18n.revision)
                Text {
                    anchors.centerIn: parent
                    text: "×"
                    color: Theme.background
                    font.pixelSize: 14
                    textFormat: Text.PlainText
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: tray.view.remove(cell.itemId)
                }
            }
        }
    }
}
