// Files dropped on a chat go to its attachment tray. The chat screen puts
// this over its timeline and composer.
import QtQuick
import Plix.App

DropArea {
    id: area
    required property AttachmentTrayView view

    keys: ["text/uri-list"]
    onEntered: (drag) => {
        if (!area.view.acceptsUrls(drag.urls))
            drag.accepted = false
    }
    onDropped: (drop) => {
        if (area.view.addUrls(drop.urls) > 0)
            drop.acceptProposedAction()
    }

    Rectangle {
        anchors.fill: parent
        visible: area.containsDrag
        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.10)
        border.color: Theme.accent
        border.width: 2
        radius: 12
        Text {
            anchors.centerIn: parent
            text: I18n.text("attachments.dropHere", I18n.revision)
            color: Theme.accent
            font.pixelSize: 15
            textFormat: Text.PlainText
        }
    }
}
