// The top of a settings screen: a way back and the screen's title.
import QtQuick
import Plix.App

Row {
    property string title
    spacing: 10

    PlixButton {
        variant: "ghost"
        compact: true
        implicitWidth: 36
        text: "←"
        fontSize: 18
        Accessible.name: I18n.text("common.back", I18n.revision)
        onClicked: Nav.back()
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: parent.title
        textFormat: Text.PlainText
        color: Theme.text
        font.family: Theme.pixelFont
        font.pixelSize: 20
    }
}
