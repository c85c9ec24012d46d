// The island agent's quiet mode switch for an island chat's settings or
// header: shown only where the island offers the switch. The toast saying
// how it went comes from Companion.
import QtQuick
import Plix.App
import "../../components"

ToggleRow {
    id: toggle
    required property string conversationId
    property string mode: Companion.replyModeOf(conversationId)

    objectName: "replyModeToggle"
    visible: mode.length > 0
    title: I18n.text("companion.quietMode", I18n.revision)
    hint: I18n.text("companion.quietModeHint", I18n.revision)
    checked: mode === "MENTION_ONLY"
    onToggled: Companion.toggleReplyMode(conversationId)

    Connections {
        target: Companion
        function onReplyModeChanged(id) {
            toggle.mode = Companion.replyModeOf(toggle.conversationId)
        }
    }
}
