// The code step: six cells over one hidden input, so typing, pasting and
// Backspace behave as in a single field. Enter verifies.
import QtQuick
import Plix.App
import "../../../components"

Column {
    id: step
    spacing: 20

    StepHeader { title: I18n.text("login.codeTitle", I18n.revision) }

    Column {
        width: parent.width
        spacing: 6
        Text {
            width: parent.width
            text: I18n.text("login.codeHint", I18n.revision)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.textMuted
            font.family: Theme.monoFont
            font.pixelSize: 13
        }
        Text {
            objectName: "codeHeader"
            width: parent.width
            text: SignIn.codeHeader
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            color: Theme.text
            font.family: Theme.monoMediumFont
            font.pixelSize: 15
        }
    }

    Item {
        width: parent.width
        height: 56

        TextInput {
            id: input
            objectName: "codeField"
            anchors.fill: parent
            opacity: 0
            focus: true
            cursorVisible: false
            inputMethodHints: Qt.ImhDigitsOnly
            text: SignIn.code
            Accessible.role: Accessible.EditableText
            Accessible.name: I18n.text("login.codeLabel", I18n.revision)
            // Typed or set by an assistive tool alike.
            onTextChanged: if (text !== SignIn.code) SignIn.code = text
            onAccepted: SignIn.submit()
            Component.onCompleted: forceActiveFocus()
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            Repeater {
                model: SignIn.codeLength
                Rectangle {
                    required property int index
                    readonly property bool current: input.activeFocus && index === Math.min(SignIn.code.length, SignIn.codeLength - 1)
                    width: (step.width - 8 * (SignIn.codeLength - 1)) / SignIn.codeLength
                    height: 56
                    radius: 12
                    color: Theme.field
                    border.width: current ? 2 : 1
                    border.color: SignIn.codeRejected ? Theme.danger : (current ? Theme.accent : Theme.border)
                    Text {
                        anchors.centerIn: parent
                        text: SignIn.code.charAt(parent.index)
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.family: Theme.monoMediumFont
                        font.pixelSize: 24
                    }
                }
            }
        }

        MouseArea {
            anchors.fill: parent
            onClicked: input.forceActiveFocus()
        }
    }

    PlixButton {
        objectName: "verifyCode"
        width: parent.width
        enabled: SignIn.canVerify
        busy: SignIn.verifying
        text: I18n.text("login.verify", I18n.revision)
        onClicked: SignIn.verifyCode()
    }

    TextLink {
        objectName: "resendCode"
        anchors.horizontalCenter: parent.horizontalCenter
        enabled: SignIn.canSend
        color: enabled ? Theme.accent : Theme.textMuted
        text: SignIn.resendSeconds > 0 ? I18n.text("login.resendIn", I18n.revision).arg(SignIn.resendSeconds)
                                       : I18n.text("login.resend", I18n.revision)
        font.pixelSize: 13
        onActivated: if (enabled) SignIn.sendCode()
    }
}
