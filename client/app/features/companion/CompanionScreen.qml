// "/chat/big-octopus": the chat with the companion, drawn by the chat's own
// message rows over the view's model (the timeline's roles); the composer
// sends through the view, which also reports focus while the screen is shown.
import QtQuick
import Plix.App
import "../.."
import "../../components"
import "../chat/rows"

Rectangle {
    id: screen
    objectName: "companionScreen"
    // The path shown; the split pane sets it, elsewhere the top of the stack.
    property string path: Nav.current
    property bool inPane: false
    // This screen's own view-model, destroyed with it.
    readonly property var view: Companion.openChat(screen)

    color: Theme.background
    onVisibleChanged: view.setShown(visible)
    Component.onCompleted: view.setShown(visible)

    ScreenHeader {
        id: header
        width: parent.width
        title: view.title
        showBack: !screen.inPane || Nav.canGoBack
        onBack: Nav.canGoBack ? Nav.back() : Nav.reset("/")

        PlixButton {
            objectName: "companionSettings"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            variant: "ghost"
            compact: true
            visible: view.phase === "ready"
            text: I18n.text("companion.settings", I18n.revision)
            onClicked: view.openSettings()
        }
    }

    Loader {
        anchors.centerIn: parent
        active: view.phase === "loading"
        sourceComponent: LoadingDots {}
    }
    Loader {
        anchors.centerIn: parent
        active: view.phase === "terminal"
        sourceComponent: Notice {
            objectName: "companionUnavailable"
            glyph: "clock"
            title: I18n.text("companion.unavailable", I18n.revision)
        }
    }
    Loader {
        anchors.centerIn: parent
        active: view.phase === "error"
        sourceComponent: RetryNotice {
            onRetry: view.reload()
        }
    }

    ListView {
        id: list
        objectName: "companionList"
        anchors.top: header.bottom
        anchors.bottom: strip.top
        anchors.left: parent.left
        anchors.right: parent.right
        visible: view.phase === "ready"
        clip: true
        // Qt 6.4 describes no QAbstractItemModel for QML.
        model: view.model // qmllint disable type
        topMargin: 12
        bottomMargin: 12
        boundsBehavior: Flickable.StopAtBounds
        onCountChanged: positionViewAtEnd()
        header: Item {
            width: ListView.view.width
            height: view.canLoadOlder ? 40 : 0
            TextLink {
                anchors.centerIn: parent
                visible: view.canLoadOlder
                text: I18n.text("companion.earlier", I18n.revision)
                onActivated: view.loadOlder()
            }
        }
        delegate: MessageRow {
            onRetryRequested: (clientMessageId) => view.retry(clientMessageId)
        }
    }

    Text {
        id: strip
        objectName: "companionLooking"
        anchors.bottom: composer.top
        anchors.left: parent.left
        anchors.leftMargin: 24
        height: view.looking ? 24 : 0
        visible: view.looking
        text: I18n.text("companion.looking", I18n.revision)
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pixelSize: 13
    }

    Row {
        id: composer
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16
        height: view.phase === "ready" ? 48 : 0
        visible: view.phase === "ready"
        spacing: 12

        PlixField {
            id: field
            objectName: "companionField"
            width: parent.width - sendButton.width - parent.spacing
            mono: false
            placeholder: I18n.text("companion.placeholder", I18n.revision)
            maximumLength: 4000
            onSubmitted: composer.sendNow()
        }
        PlixButton {
            id: sendButton
            objectName: "companionSend"
            compact: true
            anchors.verticalCenter: field.verticalCenter
            enabled: field.text.trim().length > 0
            text: I18n.text("companion.send", I18n.revision)
            onClicked: composer.sendNow()
        }

        function sendNow() {
            if (view.send(field.text))
                field.text = ""
        }
    }
}
