// The phone number step: area code and number, formatted as typed in the
// "1" area. Enter sends the code.
import QtQuick
import Plix.App
import "../../../components"

Column {
    spacing: 20

    StepHeader { title: I18n.text("login.phoneTitle", I18n.revision); canGoBack: SignIn.step !== SignIn.Choice }

    Row {
        width: parent.width
        spacing: 10

        PlixField {
            id: area
            objectName: "areaCodeField"
            width: 84
            label: "+"
            text: SignIn.areaCode
            maximumLength: 4
            inputMethodHints: Qt.ImhDigitsOnly
            onEdited: (value) => SignIn.areaCode = value
            onSubmitted: SignIn.submit()
        }
        PlixField {
            id: number
            objectName: "phoneField"
            width: parent.width - area.width - parent.spacing
            label: I18n.text("login.phoneLabel", I18n.revision)
            text: SignIn.phoneText
            maximumLength: SignIn.phoneInputLimit
            inputMethodHints: Qt.ImhDialableCharactersOnly
            onEdited: (value) => SignIn.phoneText = value
            onSubmitted: SignIn.submit()
            Component.onCompleted: input.forceActiveFocus()
        }
    }

    SendButton {}
}
