// "/": the frame of the main tabs. Until the inbox lands it shows an honest
// placeholder, the account and a way to sign out.
import QtQuick
import Plix.App
import "../components"

Rectangle {
    id: home
    objectName: "homeScreen"
    color: Theme.background

    // The tab bar of the frame; the Docks tab is not offered in this market.
    Rectangle {
        id: rail
        width: 88
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        color: Theme.surface
        Rectangle { width: 1; anchors.right: parent.right; height: parent.height; color: Theme.border }

        Column {
            anchors.top: parent.top
            anchors.topMargin: 24
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8

            Repeater {
                model: [
                    { key: "tabs.messages", glyph: "✉", selected: true },
                    { key: "tabs.missions", glyph: "✦", selected: false },
                    { key: "tabs.me", glyph: "☺", selected: false }
                ]
                Rectangle {
                    required property var modelData
                    width: 68
                    height: 64
                    radius: 14
                    color: modelData.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12) : "transparent"
                    Column {
                        anchors.centerIn: parent
                        spacing: 4
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: parent.parent.modelData.glyph
                            color: parent.parent.modelData.selected ? Theme.accent : Theme.textMuted
                            font.pixelSize: 20
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: I18n.text(parent.parent.modelData.key)
                            textFormat: Text.PlainText
                            color: parent.parent.modelData.selected ? Theme.accent : Theme.textMuted
                            font.family: Theme.monoMediumFont
                            font.pixelSize: 11
                        }
                    }
                }
            }
        }
    }

    Item {
        anchors.left: rail.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        Text {
            id: title
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.margins: 32
            text: I18n.text("tabs.messages")
            textFormat: Text.PlainText
            color: Theme.text
            font.family: Theme.pixelFont
            font.pixelSize: 24
        }

        Card {
            anchors.centerIn: parent
            width: Math.min(420, parent.width - 64)
            height: body.implicitHeight + 64

            Column {
                id: body
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 32
                spacing: 20

                Row {
                    spacing: 14
                    Avatar {
                        name: Auth.userNo
                        size: 48
                    }
                    Text {
                        objectName: "signedInAs"
                        anchors.verticalCenter: parent.verticalCenter
                        text: I18n.text("home.signedInAs").arg(Auth.userNo)
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.family: Theme.monoMediumFont
                        font.pixelSize: 14
                    }
                }
                Text {
                    width: parent.width
                    text: I18n.text("home.placeholder")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.textMuted
                    font.family: Theme.monoFont
                    font.pixelSize: 14
                }
                PlixButton {
                    objectName: "signOut"
                    width: parent.width
                    variant: "secondary"
                    text: I18n.text("home.signOut")
                    onClicked: App.confirmSignOut()
                }
            }
        }
    }
}
