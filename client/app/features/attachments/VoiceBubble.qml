// A voice message in the timeline: play and pause, a progress bar, the
// duration, and its transcript once known. Hosted by the message row.
import QtQuick
import QtMultimedia
import Plix.App

Rectangle {
    id: bubble
    required property var media
    required property string messageId
    required property bool mine

    readonly property real durationMs: media && media.durationMs ? media.durationMs : 0
    readonly property string transcript: {
        Attachments.transcriptRevision
        const known = Attachments.transcript(bubble.messageId)
        return known !== "" ? known : (media && media.transcript ? media.transcript : "")
    }

    implicitWidth: Math.max(Attachments.voiceBubbleWidth(durationMs), transcriptText.visible ? 216 : 0)
    implicitHeight: column.implicitHeight + 16
    radius: 12
    color: mine ? Theme.accent : Theme.surfaceRaised

    // The linter of Qt 6.4 has no type for MediaPlayer's qlonglong position and
    // duration; they are read through these two.
    readonly property real playedMs: player.position // qmllint disable type
    readonly property real lengthMs: player.duration // qmllint disable type

    MediaPlayer {
        id: player
        source: bubble.media && bubble.media.url ? bubble.media.url : ""
        audioOutput: AudioOutput {}
    }

    Column {
        id: column
        x: 10
        y: 8
        width: parent.width - 20
        spacing: 6
        Row {
            spacing: 8
            Text {
                id: playIcon
                text: player.playbackState === MediaPlayer.PlayingState ? "❚❚" : "▶"
                color: bubble.mine ? Theme.onAccent : Theme.text
                font.pixelSize: 14
                textFormat: Text.PlainText
                Accessible.role: Accessible.Button
                Accessible.name: I18n.text(player.playbackState === MediaPlayer.PlayingState ? "voice.pause" : "voice.play",
                                           I18n.revision)
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -6
                    onClicked: player.playbackState === MediaPlayer.PlayingState ? player.pause() : player.play()
                }
            }
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: column.width - playIcon.width - durationText.width - 16
                height: 4
                radius: 2
                color: bubble.mine ? Qt.rgba(1, 1, 1, 0.35) : Theme.border
                Rectangle {
                    height: parent.height
                    radius: 2
                    width: bubble.lengthMs > 0 ? parent.width * bubble.playedMs / bubble.lengthMs : 0
                    color: bubble.mine ? Theme.onAccent : Theme.accent
                }
            }
            Text {
                id: durationText
                text: Attachments.voiceDurationText(bubble.lengthMs > 0 ? bubble.lengthMs : bubble.durationMs)
                color: bubble.mine ? Theme.onAccent : Theme.textMuted
                font.pixelSize: 12
                textFormat: Text.PlainText
            }
        }
        Text {
            id: transcriptText
            width: parent.width
            visible: bubble.transcript !== ""
            text: bubble.transcript
            wrapMode: Text.Wrap
            color: bubble.mine ? Theme.onAccent : Theme.text
            font.pixelSize: 13
            textFormat: Text.PlainText
        }
    }
}
