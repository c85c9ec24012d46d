// "/onboarding/profile": a new account picks its nickname and avatar. The
// rules are ProfileSetup's; saving goes on to the home screen and the
// route guard takes it from there.
import QtQuick
import Plix.App
import "../../components"

Rectangle {
    id: screen
    objectName: "profileSetupScreen"
    color: Theme.background
    readonly property var form: ProfileSetup
    function animal(id) { return I18n.text("onboarding.avatar." + id.slice(7), I18n.revision) }

    Component.onCompleted: form.reset()

    Rectangle {
        width: 260
        height: 260
        radius: 130
        x: parent.width - 170
        y: -90
        color: Theme.sun
        opacity: Theme.dark ? 0.06 : 0.35
    }
    Rectangle {
        width: parent.width * 0.8
        height: width
        radius: width / 2
        x: -width * 0.5
        y: parent.height - height * 0.3
        color: "#2EC4B6"
        opacity: Theme.dark ? 0.08 : 0.12
    }

    Card {
        anchors.centerIn: parent
        width: Math.min(460, parent.width - 48)
        height: content.implicitHeight + 72

        Column {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 36
            spacing: 24

            Column {
                width: parent.width
                spacing: 8
                Text {
                    text: I18n.text("onboarding.title", I18n.revision)
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.family: Theme.pixelFont
                    font.pixelSize: 22
                }
                Text {
                    width: parent.width
                    text: I18n.text("onboarding.subtitle", I18n.revision)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.textMuted
                    font.family: Theme.monoFont
                    font.pixelSize: 13
                    lineHeight: 1.3
                }
            }

            Item {
                width: parent.width
                height: 88
                Avatar {
                    objectName: "avatarPreview"
                    anchors.centerIn: parent
                    size: 88
                    stock: form.avatar
                    name: form.nickname.trim().length > 0 ? form.nickname.trim() : screen.animal(form.avatar)
                    Behavior on color { ColorAnimation { duration: 160 } }
                }
            }

            Column {
                width: parent.width
                spacing: 10
                Text {
                    text: I18n.text("onboarding.avatarLabel", I18n.revision)
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    font.family: Theme.monoFont
                    font.pixelSize: 12
                    font.letterSpacing: 0.4
                }
                Row {
                    spacing: 10
                    Repeater {
                        model: form.avatars
                        delegate: Column {
                            id: choice
                            required property string modelData
                            readonly property bool chosen: form.avatar === modelData
                            objectName: "avatarChoice-" + modelData
                            spacing: 6
                            Accessible.role: Accessible.RadioButton
                            Accessible.name: screen.animal(modelData)
                            Accessible.checked: chosen

                            Rectangle {
                                width: 54
                                height: 54
                                radius: 27
                                color: "transparent"
                                border.width: choice.chosen ? 3 : 1
                                border.color: choice.chosen ? Theme.accent : Theme.border
                                Avatar {
                                    anchors.centerIn: parent
                                    size: 44
                                    stock: choice.modelData
                                    name: screen.animal(choice.modelData)
                                }
                            }
                            Text {
                                width: 54
                                horizontalAlignment: Text.AlignHCenter
                                text: screen.animal(choice.modelData)
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: choice.chosen ? Theme.text : Theme.textMuted
                                font.family: Theme.monoFont
                                font.pixelSize: 11
                            }
                            TapHandler {
                                onTapped: form.avatar = choice.modelData
                            }
                            HoverHandler { cursorShape: Qt.PointingHandCursor }
                        }
                    }
                }
            }

            Column {
                width: parent.width
                spacing: 8
                PlixField {
                    objectName: "nicknameField"
                    width: parent.width
                    mono: false
                    label: I18n.text("onboarding.nicknameLabel", I18n.revision)
                    placeholder: I18n.text("onboarding.nicknamePlaceholder", I18n.revision)
                    invalid: form.invalid || form.overLimit
                    text: form.nickname
                    onEdited: (value) => form.nickname = value
                    onSubmitted: form.save()
                    Component.onCompleted: input.forceActiveFocus()
                }
                Text {
                    objectName: "profileSetupError"
                    width: parent.width
                    visible: text.length > 0
                    text: form.errorText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.danger
                    font.family: Theme.monoFont
                    font.pixelSize: 12
                }
            }

            PlixButton {
                objectName: "profileContinue"
                width: parent.width
                text: I18n.text("onboarding.continue", I18n.revision)
                enabled: form.canSave
                busy: form.saving
                onClicked: form.save()
            }
        }
    }
}
