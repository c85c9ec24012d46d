// A step's back button and title.
import QtQuick
import Plix.App
import "../../../components"

Row {
    id: header
    property string title
    property bool canGoBack: true
    spacing: 10

    PlixButton {
        visible: header.canGoBack
        variant: "ghost"
        compact: true
        implicitWidth: 36
        text: "←"
        fontSize: 18
        Accessible.name: I18n.text("common.back", I18n.revision)
        onClicked: SignIn.back()
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: header.title
        textFormat: Text.PlainText
        color: Theme.text
        font.family: Theme.pixelFont
        font.pixelSize: 18
    }
}
