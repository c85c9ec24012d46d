// The island agent's personalities, for the island's settings: one line per
// option, the current one marked; the view keeps one change at a time.
import QtQuick
import Plix.App
import "../../components"

Column {
    id: picker
    required property string conversationId
    readonly property var view: Companion.openPersonas(picker, conversationId)

    objectName: "personaPicker"
    spacing: 8
    Component.onCompleted: view.reload()

    Repeater {
        model: picker.view.options
        delegate: ListRow {
            required property var modelData
            width: picker.width
            objectName: "persona_" + modelData.code
            title: modelData.label
            enabled: picker.view.canChoose
            subtitle: modelData.code === picker.view.current ? I18n.text("companion.personaCurrent", I18n.revision) : ""
            onClicked: picker.view.choose(modelData.code)
        }
    }
    Text {
        width: picker.width
        wrapMode: Text.Wrap
        text: I18n.text("companion.personaHint", I18n.revision)
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pixelSize: 12
    }
}
