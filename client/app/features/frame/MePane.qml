// The Me tab: the profile, signing out, the appearance, the settings screens
// and the keyboard shortcuts.
import QtQuick
import Plix.App
import "../../components"

Item {
    objectName: "mePane"

    PaneTitle { id: title; text: I18n.text("tabs.me", I18n.revision) }

    Flickable {
        id: scroller
        anchors.top: title.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        contentHeight: cards.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: cards
            x: 28
            y: 24
            width: Math.min(460, scroller.width - 56)
            spacing: 16

            Card {
                id: account
                width: parent.width
                height: body.implicitHeight + 48

                Column {
                    id: body
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 24
                    spacing: 20

                    Row {
                        spacing: 16
                        Avatar {
                            objectName: "meAvatar"
                            name: Profile.nickname
                            stock: Profile.avatar
                            size: 56
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            Text {
                                text: I18n.text("frame.account", I18n.revision)
                                textFormat: Text.PlainText
                                color: Theme.textMuted
                                font.family: Theme.monoFont
                                font.pixelSize: 12
                            }
                            Text {
                                objectName: "meNickname"
                                text: Profile.nickname
                                textFormat: Text.PlainText
                                color: Theme.text
                                font.family: Theme.monoMediumFont
                                font.pixelSize: 15
                            }
                        }
                    }
                    Column {
                        width: parent.width
                        spacing: 8
                        Text {
                            text: I18n.text("me.appearance", I18n.revision)
                            textFormat: Text.PlainText
                            color: Theme.textMuted
                            font.family: Theme.monoFont
                            font.pixelSize: 12
                        }
                        Row {
                            id: appearance
                            width: parent.width
                            spacing: 8
                            Repeater {
                                model: ["system", "light", "dark"]
                                PlixButton {
                                    required property string modelData
                                    objectName: "appearance-" + modelData
                                    width: (appearance.width - 2 * appearance.spacing) / 3
                                    compact: true
                                    variant: Theme.appearance === modelData ? "primary" : "secondary"
                                    text: I18n.text("me.appearance." + modelData, I18n.revision)
                                    Accessible.role: Accessible.RadioButton
                                    Accessible.checked: Theme.appearance === modelData
                                    onClicked: Appearance.choose(modelData)
                                }
                            }
                        }
                    }
                    PlixButton {
                        objectName: "signOut"
                        width: parent.width
                        variant: "secondary"
                        text: I18n.text("home.signOut", I18n.revision)
                        onClicked: App.confirmSignOut()
                    }
                }
            }

            Card {
                width: parent.width
                height: settings.implicitHeight + 16

                Column {
                    id: settings
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.topMargin: 8

                    Repeater {
                        model: [{ key: "notify.title", path: "/settings/notifications" },
                                { key: "privateMode.title", path: "/settings/private-mode" },
                                { key: "desktopLogin.title", path: "/settings/desktop-login" }]
                        ListRow {
                            required property var modelData
                            objectName: "meLink-" + modelData.path
                            width: parent.width
                            title: I18n.text(modelData.key, I18n.revision)
                            onClicked: Nav.push(modelData.path)
                        }
                    }
                }
            }

            // Off unless chosen: with it, every island member learns where a photo was taken.
            Card {
                width: parent.width
                height: locationRow.implicitHeight + 16
                ToggleRow {
                    id: locationRow
                    objectName: "sharePhotoLocation"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    title: I18n.text("attachments.shareLocation", I18n.revision)
                    hint: I18n.text("attachments.shareLocationHint", I18n.revision)
                    checked: Attachments.sharePhotoLocation
                    onToggled: on => Attachments.sharePhotoLocation = on
                }
            }

            ShortcutList {
                width: parent.width
            }
        }
    }
}
