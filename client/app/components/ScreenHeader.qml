// The top of a stacked screen: a way back and the screen's title.
import QtQuick
import Plix.App

Item {
    id: header
    property string title
    property bool showBack: true
    signal back()

    height: 64
    Rectangle { width: parent.width; height: 1; anchors.bottom: parent.bottom; color: Theme.border }

    PlixButton {
        id: backButton
        objectName: "back"
        visible: header.showBack
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        variant: "ghost"
        compact: true
        text: "‹  " + I18n.text("common.back", I18n.revision)
        accessibleName: I18n.text("common.back", I18n.revision)
        onClicked: header.back()
    }
    Text {
        anchors.centerIn: parent
        width: parent.width - 2 * (backButton.width + 32)
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: header.title
        textFormat: Text.PlainText
        color: Theme.text
        font.family: Theme.monoMediumFont
        font.pixelSize: 15
    }
}
