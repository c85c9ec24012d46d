// A send on its way under its bubble: a spinner while sending (turning only
// while it is shown), the upload's progress with Cancel, or "Not sent" with
// Retry when another try can work and Discard.
import QtQuick
import Plix.App

Item {
    id: pending
    required property string sendState
    required property real progress
    required property bool retryable
    signal retry()
    signal discard()
    signal cancel()

    visible: sendState.length > 0
    implicitWidth: sendState === "failed" ? failedRow.implicitWidth
                 : sendState === "uploading" ? 160 : spinner.width
    implicitHeight: sendState === "failed" ? failedRow.implicitHeight
                  : sendState === "uploading" ? uploadRow.implicitHeight : spinner.height
    width: implicitWidth
    height: implicitHeight

    Item {
        id: spinner
        objectName: "sendingSpinner"
        visible: pending.sendState === "sending"
        anchors.right: parent.right
        width: 14
        height: 14
        Accessible.role: Accessible.Indicator
        Accessible.name: I18n.text("chatRow.sending", I18n.revision)
        Rectangle {
            anchors.fill: parent
            radius: 7
            color: "transparent"
            border.color: Theme.border
            border.width: 2
        }
        Rectangle {
            width: 4
            height: 4
            radius: 2
            x: 5
            y: 0
            color: Theme.accent
        }
        RotationAnimator on rotation {
            objectName: "sendingSpin"
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: spinner.visible
        }
    }

    Column {
        id: uploadRow
        visible: pending.sendState === "uploading"
        width: parent.width
        spacing: 3
        Rectangle {
            width: parent.width
            height: 4
            radius: 2
            color: Theme.border
            Rectangle {
                objectName: "uploadBar"
                width: parent.width * Math.max(0, Math.min(1, pending.progress))
                height: parent.height
                radius: 2
                color: Theme.accent
            }
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            Text {
                objectName: "uploadText"
                anchors.verticalCenter: parent.verticalCenter
                text: I18n.text("chatRow.uploading", I18n.revision)
                          .replace("{percent}", Math.round(Math.max(0, Math.min(1, pending.progress)) * 100))
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.family: Theme.monoFont
                font.pixelSize: 10
            }
            Text {
                id: cancelLabel
                objectName: "cancelUploadButton"
                anchors.verticalCenter: parent.verticalCenter
                text: I18n.text("compose.cancel", I18n.revision)
                textFormat: Text.PlainText
                color: cancelMouse.containsMouse ? Theme.danger : Theme.textMuted
                font.family: Theme.monoMediumFont
                font.pixelSize: 10
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: pending.cancel()
                MouseArea {
                    id: cancelMouse
                    anchors.fill: parent
                    anchors.margins: -4
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: pending.cancel()
                }
            }
        }
    }

    Row {
        id: failedRow
        visible: pending.sendState === "failed"
        spacing: 8
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            radius: 8
            color: Theme.danger
            Text {
                anchors.centerIn: parent
                text: "!"
                textFormat: Text.PlainText
                color: "white"
                font.family: Theme.monoMediumFont
                font.pixelSize: 11
            }
        }
        Text {
            objectName: "failedText"
            anchors.verticalCenter: parent.verticalCenter
            text: I18n.text("chatRow.failed", I18n.revision)
            textFormat: Text.PlainText
            color: Theme.danger
            font.family: Theme.monoFont
            font.pixelSize: 11
        }
        Rectangle {
            id: retryButton
            objectName: "retryButton"
            visible: pending.retryable
            anchors.verticalCenter: parent.verticalCenter
            width: retryLabel.implicitWidth + 16
            height: 22
            radius: 11
            color: retryMouse.pressed ? Theme.accentPressed : Theme.accent
            Accessible.role: Accessible.Button
            Accessible.name: retryLabel.text
            Accessible.onPressAction: pending.retry()
            Text {
                id: retryLabel
                anchors.centerIn: parent
                text: I18n.text("common.retry", I18n.revision)
                textFormat: Text.PlainText
                color: Theme.onAccent
                font.family: Theme.monoMediumFont
                font.pixelSize: 11
            }
            MouseArea {
                id: retryMouse
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: pending.retry()
            }
        }
        Rectangle {
            objectName: "discardButton"
            anchors.verticalCenter: parent.verticalCenter
            width: discardLabel.implicitWidth + 16
            height: 22
            radius: 11
            color: discardMouse.containsMouse ? Theme.surfaceRaised : "transparent"
            border.color: Theme.border
            Accessible.role: Accessible.Button
            Accessible.name: discardLabel.text
            Accessible.onPressAction: pending.discard()
            Text {
                id: discardLabel
                anchors.centerIn: parent
                text: I18n.text("compose.discard", I18n.revision)
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.family: Theme.monoMediumFont
                font.pixelSize: 11
            }
            MouseArea {
                id: discardMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: pending.discard()
            }
        }
    }
}
