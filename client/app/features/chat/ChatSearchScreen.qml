// "/chat-search/[conversationId]": keyword search in one conversation, the
// hits marked in each result; a result goes back to the chat and lands there.
import QtQuick
import Plix.App
import "../../components"

Rectangle {
    id: screen
    objectName: "chatSearchScreen"
    property string path: Nav.current
    property bool inPane: false
    readonly property var route: Nav.routeOf(path)
    readonly property var view: Chat.openSearch(screen, route.params.conversationId)

    color: Theme.background

    ScreenHeader {
        id: header
        width: parent.width
        title: I18n.text("screens.chatSearch", I18n.revision)
        showBack: !screen.inPane || Nav.canGoBack
        onBack: Nav.canGoBack ? Nav.back() : Nav.reset("/")
    }

    PlixField {
        id: field
        objectName: "searchField"
        anchors.top: header.bottom
        anchors.topMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(560, parent.width - 32)
        placeholder: I18n.text("chat.searchPlaceholder", I18n.revision)
        mono: false
        onTextChanged: screen.view.keyword = text
        Component.onCompleted: input.forceActiveFocus()
    }

    ListView {
        id: results
        objectName: "searchResults"
        anchors.top: field.bottom
        anchors.topMargin: 12
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: field.width
        clip: true
        model: screen.view.results
        onAtYEndChanged: if (atYEnd && screen.view.hasMore) screen.view.loadMore()
        delegate: Item {
            id: result
            required property var modelData
            width: results.width
            height: body.implicitHeight + meta.implicitHeight + 20

            Text {
                id: meta
                anchors.top: parent.top
                anchors.topMargin: 8
                width: parent.width
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.pixelSize: 12
                text: result.modelData.senderName + "  " + result.modelData.timeText
            }
            Row {
                id: body
                anchors.top: meta.bottom
                anchors.topMargin: 4
                width: parent.width
                Repeater {
                    model: result.modelData.segments
                    delegate: Text {
                        required property var modelData
                        textFormat: Text.PlainText
                        color: modelData.hit ? Theme.accent : Theme.text
                        font.bold: modelData.hit
                        font.pixelSize: 14
                        text: modelData.text
                    }
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: screen.view.open(result.modelData.seq)
            }
        }
    }

    Text {
        anchors.centerIn: parent
        visible: screen.view.status === "ready" && results.count === 0 || screen.view.status === "failed"
                 || screen.view.status === "stopped"
        width: parent.width - 48
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        color: Theme.textMuted
        text: screen.view.status === "ready" ? I18n.text("chat.searchNone", I18n.revision)
                                             : I18n.text("chat.searchFailed", I18n.revision)
                                               + (screen.view.errorDetail.length > 0 ? "\n" + screen.view.errorDetail : "")
    }
}
