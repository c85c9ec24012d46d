// Hold to talk: press and hold the button to record, release to send, slide
// away (70 px) to cancel. Shows the time, a level meter and the countdown of
// the last ten seconds. The chat screen sends what `recorded` hands over.
import QtQuick
import Plix.App

Item {
    id: root
    signal recorded(string path, int durationMs)

    readonly property VoiceRecorder recorder: Attachments.openRecorder(root)
    implicitWidth: 240
    implicitHeight: 48

    Connections {
        target: root.recorder
        function onRecorded(path, durationMs) { root.recorded(path, durationMs) }
        function onFailed(textKey) { Toasts.show(I18n.text(textKey, I18n.revision)) }
    }

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.recorder.recording
               ? (root.recorder.cancelling ? Theme.danger : Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16))
               : Theme.surfaceRaised
        border.color: Theme.border

        Row {
            anchors.centerIn: parent
            spacing: 10
            visible: root.recorder.recording
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 60
                height: 6
                radius: 3
                color: Theme.border
                Rectangle {
                    width: parent.width * root.recorder.level
                    height: parent.height
                    radius: 3
                    color: Theme.accent
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.recorder.countingDown
                      ? I18n.text("voice.secondsLeft", I18n.revision).replace("{count}",
                                                                            Math.ceil(root.recorder.remainingMs / 1000))
                      : Attachments.voiceDurationText(root.recorder.elapsedMs)
                color: Theme.text
                font.pixelSize: 14
                textFormat: Text.PlainText
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: I18n.text(root.recorder.cancelling ? "voice.releaseToCancel" : "voice.slideToCancel",
                                I18n.revision)
                color: Theme.textMuted
                font.pixelSize: 12
                textFormat: Text.PlainText
            }
        }
        Text {
            anchors.centerIn: parent
            visible: !root.recorder.recording
            text: I18n.text("voice.holdToTalk", I18n.revision)
            color: Theme.text
            font.pixelSize: 14
            textFormat: Text.PlainText
        }
    }
    MouseArea {
        id: press
        anchors.fill: parent
        property real startY: 0
        Accessible.role: Accessible.Button
        Accessible.name: I18n.text("voice.holdToTalk", I18n.revision)
        onPressed: (mouse) => { startY = mouse.y; root.recorder.start() }
        onPositionChanged: (mouse) => { root.recorder.cancelling = startY - mouse.y > 70 }
        onReleased: root.recorder.finish(false)
        onCanceled: root.recorder.finish(true)
    }
}
