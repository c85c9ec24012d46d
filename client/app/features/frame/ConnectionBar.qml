// The quiet line over the tab frame while the connection is not ready: what
// the connection is doing, and Retry once Plix could not be reached.
import QtQuick
import Plix.App
import "../../components"

Rectangle {
    objectName: "connectionBar"
    color: Theme.surface

    Row {
        anchors.centerIn: parent
        spacing: 12

        Text {
            objectName: "connectionText"
            anchors.verticalCenter: parent.verticalCenter
            text: I18n.text(Connection.textKey, I18n.revision)
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: 12
        }
        TextLink {
            objectName: "connectionRetry"
            visible: Connection.canRetry
            anchors.verticalCenter: parent.verticalCenter
            text: I18n.text("common.retry", I18n.revision)
            font.pixelSize: 12
            onActivated: Connection.retry()
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.border
    }
}
