// "/conversations/search": type to find an island or a private AI chat;
// Up and Down move through the results, Enter opens, Escape goes back.
import QtQuick
import Plix.App
import "../../components"

Rectangle {
    id: screen
    objectName: "conversationSearchScreen"
    color: Theme.background
    readonly property var view: Search.openScreen(screen)
    property int current: 0

    function move(step) {
        const count = view.results.length
        if (count > 0)
            current = Math.max(0, Math.min(count - 1, current + step))
    }

    Column {
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: 32
        width: Math.min(560, parent.width - 48)
        spacing: 16

        PlixField {
            id: field
            objectName: "conversationSearchField"
            width: parent.width
            label: I18n.text("search.title", I18n.revision)
            placeholder: I18n.text("search.placeholder", I18n.revision)
            input.focus: true
            onEdited: text => { screen.view.query = text; screen.current = 0 }
            onSubmitted: screen.view.open(screen.current)
            input.Keys.onUpPressed: screen.move(-1)
            input.Keys.onDownPressed: screen.move(1)
            Component.onCompleted: input.forceActiveFocus()
        }

        Text {
            objectName: "conversationSearchNothing"
            width: parent.width
            visible: screen.view.query.trim().length > 0 && screen.view.results.length === 0 && !screen.view.loading
            text: I18n.text("search.nothing", I18n.revision)
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            color: Theme.textMuted
            font.family: Theme.monoFont
            font.pixelSize: 14
        }

        Card {
            width: parent.width
            height: results.implicitHeight + 16
            visible: screen.view.results.length > 0
            Column {
                id: results
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 8
                Accessible.role: Accessible.List
                Accessible.name: I18n.text("search.title", I18n.revision)
                Repeater {
                    model: screen.view.results
                    ListRow {
                        required property var modelData
                        required property int index
                        objectName: "conversationSearchResult"
                        width: results.width
                        title: modelData.title
                        subtitle: modelData.subtitle
                        highlighted: index === screen.current
                        onClicked: screen.view.open(index)
                    }
                }
            }
        }
    }
}
