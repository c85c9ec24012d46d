// The desktop's file dialog for photos and videos, feeding the tray. The
// composer calls open() from its attach button, and paste() on the paste key
// before the text field's own paste (false: nothing taken, paste the text).
import QtQuick
import Plix.App

Item {
    id: picker
    required property AttachmentTrayView view

    function open() { chooser.openMedia(I18n.text("attachments.pickTitle", I18n.revision),
                                        I18n.text("attachments.pickFilter", I18n.revision)) }
    function paste() { return picker.view.paste() }

    readonly property FileChooser chooser: Attachments.openFileChooser(picker)
    Connections {
        target: picker.chooser
        function onChosen(urls) { picker.view.addUrls(urls) }
        function onFailed() { Toasts.show(I18n.text("attachments.noFileDialog", I18n.revision)) }
    }
}
