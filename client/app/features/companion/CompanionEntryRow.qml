// The companion's line at the top of the Messages list, drawn like an
// island's line; it opens /chat/big-octopus.
import QtQuick
import Plix.App
import "../inbox"

InboxLine {
    objectName: "companionEntry"
    title: I18n.text("companion.name", I18n.revision)
    avatarName: "Zuvo"
    preview: Companion.entryPreview
    timeLabel: Companion.entryTime
    badgeKind: Companion.entryBadgeKind
    badgeText: Companion.entryBadgeText
    muted: Companion.entryMuted
    onActivated: Companion.open()
}
