// "Couldn't load", why in plain words, and a Retry button, as a failed start
// or a failed island list shows it.
import QtQuick
import Plix.App

Column {
    id: notice
    property alias messageObjectName: message.objectName
    property alias retryObjectName: retryButton.objectName
    // A locale key; none shows no reason line.
    property string reasonKey: ""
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
    Text {
        objectName: "retryReason"
        visible: text.length > 0
        width: Math.min(implicitWidth, 320)
        anchors.horizontalCenter: parent.horizontalCenter
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: notice.reasonKey.length > 0 ? I18n.text(notice.reasonKey, I18n.revision) : ""
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pixelSize: 13
    }
    PlixButton {
        id: retryButton
        anchors.horizontalCenter: parent.horizontalCenter
        text: I18n.text("common.retry", I18n.revision)
        onClicked: parent.retry()
    }
}
