// "/": the frame of the main tabs with the Messages tab; the account and a
// way to sign out sit at the foot of the tab bar.
import QtQuick
import Plix.App
import "../components"
import "../messages"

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
                    objectName: "tab." + modelData.key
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
                    Badge {
                        objectName: parent.modelData.key === "tabs.messages" ? "messagesTabBadge" : ""
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: 6
                        label: Inbox.badgeLabel
                        shown: parent.modelData.key === "tabs.messages" && Inbox.badgeLabel.length > 0
                    }
                    MouseArea {
                        anchors.fill: parent
                        // A second press soon after the first jumps to the next unread island.
                        property double lastPress: 0
                        onClicked: {
                            if (parent.modelData.key !== "tabs.messages")
                                return
                            const now = Date.now()
                            if (now - lastPress < 300)
                                messages.scrollToNextUnread()
                            lastPress = now
                        }
                    }
                }
            }
        }

        Column {
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10
            Avatar {
                anchors.horizontalCenter: parent.horizontalCenter
                objectName: "signedInAs"
                name: Auth.userNo
                size: 36
            }
            PlixButton {
                objectName: "signOut"
                anchors.horizontalCenter: parent.horizontalCenter
                variant: "ghost"
                compact: true
                fontSize: 11
                implicitWidth: 76
                text: I18n.text("home.signOut")
                onClicked: App.confirmSignOut()
            }
        }
    }

    MessagesTab {
        id: messages
        anchors.left: rail.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        focus: true
    }
}
