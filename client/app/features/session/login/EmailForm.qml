// The e-mail address step. Enter sends the code.
import QtQuick
import Plix.App
import "../../../components"

Column {
    spacing: 20

    StepHeader { title: I18n.text("login.emailTitle", I18n.revision) }

    PlixField {
        id: address
        objectName: "emailField"
        width: parent.width
        label: I18n.text("login.emailLabel", I18n.revision)
        placeholder: I18n.text("login.emailPlaceholder", I18n.revision)
        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
        text: SignIn.email
        onEdited: (value) => SignIn.email = value
        onSubmitted: SignIn.submit()
        Component.onCompleted: input.forceActiveFocus()
    }

    SendButton {}
}
