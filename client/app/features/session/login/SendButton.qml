// "Send code", or the wait before another code can be sent.
import QtQuick
import Plix.App
import "../../../components"

PlixButton {
    objectName: "sendCode"
    width: parent.width
    enabled: SignIn.canSend
    busy: SignIn.sending
    text: SignIn.resendSeconds > 0 ? I18n.text("login.resendIn", I18n.revision).arg(SignIn.resendSeconds)
                                   : I18n.text("login.sendCode", I18n.revision)
    onClicked: SignIn.sendCode()
}
