// "By continuing, you agree to our Terms & Privacy Policy", with two links.
import QtQuick
import Plix.App
import "../../../components"

Row {
    id: line
    signal termsActivated()
    signal privacyActivated()
    spacing: 0

    readonly property int size: 12

    Text {
        text: I18n.text("login.legalPrefix", I18n.revision)
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.family: Theme.monoFont
        font.pixelSize: line.size
    }
    TextLink {
        objectName: "termsLink"
        text: I18n.text("login.terms", I18n.revision)
        font.pixelSize: line.size
        onActivated: line.termsActivated()
    }
    Text {
        text: I18n.text("login.legalAnd", I18n.revision)
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.family: Theme.monoFont
        font.pixelSize: line.size
    }
    TextLink {
        objectName: "privacyLink"
        text: I18n.text("login.privacy", I18n.revision)
        font.pixelSize: line.size
        onActivated: line.privacyActivated()
    }
}
