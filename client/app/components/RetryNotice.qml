// "Couldn't load" with a Retry button, as a failed start or a failed island
// list shows it.
import QtQuick
import Plix.App

Column {
    property alias messageObjectName: message.objectName
    property alias retryObjectName: retryButton.objectName
    signal retry()

    spacing: 16
    Text {
        id: message
        anchors.horizontalCenter: parent.horizontalCenter
        text: I18n.text("common.loadFailed", I18n.revision)
        textFormat: Text.PlainText
        color: Theme.text
        font.family: Theme.monoMediumFont
        font.pixelSize: 16
    }
    PlixButton {
        id: retryButton
        anchors.horizontalCenter: parent.horizontalCenter
        text: I18n.text("common.retry", I18n.revision)
        onClicked: parent.retry()
    }
}
