// The toast host: short plain-text messages stacked at the bottom centre.
import QtQuick
import Plix.App

Column {
    spacing: 8
    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 32

    Repeater {
        model: Toasts.toasts
        Rectangle {
            id: toast
            required property var modelData
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(message.implicitWidth + 40, 420)
            height: message.implicitHeight + 24
            radius: 14
            color: Theme.toastBackground
            Accessible.role: Accessible.AlertMessage
            Accessible.name: modelData.text

            Rectangle {
                width: 4
                height: parent.height - 20
                radius: 2
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                color: toast.modelData.kind === "error" ? Theme.danger
                     : (toast.modelData.kind === "success" ? Theme.success : Theme.accent)
            }
            Text {
                id: message
                anchors.centerIn: parent
                width: Math.min(implicitWidth, 380)
                text: toast.modelData.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.toastText
                font.family: Theme.monoFont
                font.pixelSize: 14
            }
            MouseArea {
                anchors.fill: parent
                onClicked: Toasts.dismiss(toast.modelData.id)
            }
        }
    }
}
