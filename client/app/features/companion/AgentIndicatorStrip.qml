// The strip an island chat hosts under its header: "{name} is reading…",
// "{name} is typing…" or what the agent is doing now. Collapses when idle.
import QtQuick
import Plix.App

Item {
    id: strip
    required property string conversationId
    required property string agentName
    // The highest sequence the chat shows, for the indicator's rules.
    property real highestSeq: 0
    // The chat is on screen (activity runs count only then).
    property bool screenShown: true
    readonly property var view: Companion.openIndicator(strip, conversationId, agentName)

    objectName: "agentIndicator"
    implicitHeight: view.shown ? 28 : 0
    height: implicitHeight
    visible: view.shown
    onScreenShownChanged: view.setVisibleOnScreen(screenShown)
    onHighestSeqChanged: view.setHighestSeq(highestSeq)
    Component.onCompleted: {
        view.setVisibleOnScreen(screenShown)
        view.setHighestSeq(highestSeq)
    }

    Text {
        anchors.left: parent.left
        anchors.leftMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 48
        elide: Text.ElideRight
        text: strip.view.text
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pixelSize: 13
        font.italic: strip.view.phase !== "activity"
    }
}
