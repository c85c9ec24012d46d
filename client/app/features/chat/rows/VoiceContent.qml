// A voice message: the attachments' voice bubble, or, until it is there, the
// length with a play mark that asks the screen to play it.
import QtQuick
import Plix.App

Item {
    id: voice
    required property var media
    required property string messageId
    required property bool mine
    signal playRequested()

    implicitWidth: bubble.status === Loader.Ready ? bubble.implicitWidth : fallback.implicitWidth
    implicitHeight: bubble.status === Loader.Ready ? bubble.implicitHeight : fallback.implicitHeight

    Loader {
        id: bubble
        Component.onCompleted: setSource("../../attachments/VoiceBubble.qml",
                                         { media: voice.media, messageId: voice.messageId, mine: voice.mine })
        Binding { target: bubble.item; property: "media"; value: voice.media; when: bubble.status === Loader.Ready }
        Binding { target: bubble.item; property: "messageId"; value: voice.messageId; when: bubble.status === Loader.Ready }
        Binding { target: bubble.item; property: "mine"; value: voice.mine; when: bubble.status === Loader.Ready }
    }

    Row {
        id: fallback
        objectName: "voiceFallback"
        visible: bubble.status !== Loader.Ready
        spacing: 8
        Text {
            text: "▶"
            textFormat: Text.PlainText
            color: voice.mine ? Theme.onAccent : Theme.accent
            font.pixelSize: 14
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "voiceDuration"
            anchors.verticalCenter: parent.verticalCenter
            text: RowText.duration(voice.media ? voice.media.durationMs ?? 0 : 0)
            textFormat: Text.PlainText
            color: voice.mine ? Theme.onAccent : Theme.text
            font.family: Theme.monoFont
            font.pixelSize: 13
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: !!voice.media && !!voice.media.transcript
            width: Math.min(implicitWidth, 260)
            elide: Text.ElideRight
            text: voice.media && voice.media.transcript ? voice.media.transcript : ""
            textFormat: Text.PlainText
            color: voice.mine ? Theme.onAccent : Theme.textMuted
            font.family: Theme.monoFont
            font.pixelSize: 12
        }
    }
    MouseArea {
        anchors.fill: fallback
        enabled: fallback.visible
        cursorShape: Qt.PointingHandCursor
        onClicked: voice.playRequested()
    }
}
