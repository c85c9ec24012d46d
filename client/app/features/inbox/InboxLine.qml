// One line of an island row: the avatar, the title with its tags and the
// time, and under them the preview with the unread badge.
import QtQuick
import Plix.App
import "../../components"

Item {
    id: line
    property string title
    property string subtitle
    property string preview
    property string timeLabel
    property string badgeKind: "none" // "none", "dot" or "count"
    property string badgeText
    property string avatarName
    property bool privateChat: false
    property bool pinned: false
    // The pin change is not confirmed by the service yet (offline, or sending).
    property bool pinPending: false
    property bool muted: false
    property bool current: false
    signal activated()
    signal menuRequested(real x, real y)

    implicitHeight: privateChat ? 58 : 72
    Accessible.role: Accessible.ListItem
    // A screen reader hears what the eye sees: the title, its marks, the
    // unread state, the last message and its time.
    Accessible.name: spokenName()
    function spokenName() {
        let name = title
        if (pinned)
            name += ", " + I18n.text("inbox.pinned", I18n.revision)
        if (muted)
            name += ", " + I18n.text("inbox.a11yMuted", I18n.revision)
        if (badgeKind === "count")
            name += ", " + I18n.text("inbox.a11yUnread", I18n.revision).arg(badgeText)
        else if (badgeKind === "dot")
            name += ", " + I18n.text("inbox.a11yNew", I18n.revision)
        if (preview.length > 0)
            name += ", " + preview
        if (timeLabel.length > 0)
            name += ", " + timeLabel
        return name
    }

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        radius: 12
        color: mouse.pressed ? Theme.border
             : line.current ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.10)
             : mouse.containsMouse ? Theme.surfaceRaised : "transparent"
    }

    // The private chat hangs under its island, a step in.
    Item {
        id: lead
        x: line.privateChat ? 40 : 16
        width: line.privateChat ? 32 : 44
        height: parent.height

        // Only the one shown is built: a list draws many lines at once.
        Loader {
            active: !line.privateChat
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: Component {
                Avatar {
                    name: line.avatarName
                    size: 44
                }
            }
        }
        Loader {
            active: line.privateChat
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: Component {
                Rectangle {
                    width: 32
                    height: 32
                    radius: 16
                    color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16)
                    TabIcon {
                        anchors.centerIn: parent
                        width: 18
                        height: 18
                        name: "bot"
                        color: Theme.accent
                        lineWidth: 2
                    }
                }
            }
        }
    }

    // The title takes the width first, the time what is left of its row (it
    // gives way only to a title that needs it); the preview fills its row up
    // to the unread badge.
    Column {
        id: body
        anchors.left: lead.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3

        Item {
            id: titleRow
            width: parent.width
            height: Math.max(titleText.implicitHeight, timeText.implicitHeight)
            readonly property real tags: (pinTag.visible ? pinTag.width + 6 : 0) + (muteMark.visible ? muteMark.width + 6 : 0)
            // A time keeps at least the width of "00:00" while a title needs more.
            readonly property real timeFloor: Math.min(timeText.implicitWidth, Math.ceil(shortTime.advanceWidth))

            Row {
                spacing: 6
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    id: titleText
                    objectName: "title"
                    width: Math.max(0, Math.min(implicitWidth,
                                                titleRow.width - titleRow.tags - titleRow.timeFloor - 10))
                    text: line.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.text
                    font.family: Theme.monoMediumFont
                    font.pixelSize: line.privateChat ? 13 : 15
                }
                // The marks are built only while they show.
                Loader {
                    id: pinTag
                    objectName: "pinnedTag"
                    active: line.pinned || line.pinPending
                    visible: active
                    anchors.verticalCenter: titleText.verticalCenter
                    sourceComponent: Component {
                        Rectangle {
                            height: 16
                            width: pinLabel.implicitWidth + 10
                            radius: 4
                            color: line.pinPending ? "transparent" : Qt.rgba(Theme.sun.r, Theme.sun.g, Theme.sun.b, 0.22)
                            border.width: line.pinPending ? 1 : 0
                            border.color: Theme.textMuted
                            Text {
                                id: pinLabel
                                anchors.centerIn: parent
                                text: I18n.text(!line.pinPending ? "inbox.pinned"
                                                : (line.pinned ? "inbox.pinPending" : "inbox.unpinPending"), I18n.revision)
                                textFormat: Text.PlainText
                                color: Theme.text
                                font.family: Theme.monoMediumFont
                                font.pixelSize: 10
                            }
                        }
                    }
                }
                // Muted: a struck-through bell.
                Loader {
                    id: muteMark
                    objectName: "mutedMark"
                    active: line.muted
                    visible: active
                    anchors.verticalCenter: titleText.verticalCenter
                    sourceComponent: Component {
                        TabIcon {
                            width: 13
                            height: 13
                            name: "bell-off"
                            color: Theme.textMuted
                            lineWidth: 2.2
                            Accessible.ignored: true
                        }
                    }
                }
            }
            Text {
                id: timeText
                objectName: "time"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, Math.min(implicitWidth,
                                            titleRow.width - titleText.width - titleRow.tags - 10))
                horizontalAlignment: Text.AlignRight
                text: line.timeLabel
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: line.badgeKind === "count" ? Theme.accent : Theme.textMuted
                font.family: Theme.monoFont
                font.pixelSize: 11
            }
            TextMetrics {
                id: shortTime
                text: "00:00"
                font: timeText.font
            }
        }
        Text {
            width: parent.width
            visible: line.subtitle.length > 0
            text: line.subtitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.accent
            font.family: Theme.monoFont
            font.pixelSize: 11
        }
        Item {
            width: parent.width
            height: Math.max(previewText.implicitHeight, 18)
            Text {
                id: previewText
                objectName: "preview"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - (badgeSlot.width > 0 ? badgeSlot.width + 8 : 0)
                text: line.preview
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.textMuted
                font.family: Theme.monoFont
                font.pixelSize: 13
            }
            Item {
                id: badgeSlot
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: line.badgeKind === "count" ? countBadge.width : line.badgeKind === "dot" ? 8 : 0
                height: 18
                Badge {
                    id: countBadge
                    objectName: "unreadBadge"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    label: line.badgeText
                    shown: line.badgeKind === "count"
                }
                // A muted conversation with news: a quiet dot, no number.
                Rectangle {
                    objectName: "mutedDot"
                    visible: line.badgeKind === "dot"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 8
                    height: 8
                    radius: 4
                    color: Theme.textMuted
                }
            }
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: (event) => {
            if (event.button === Qt.RightButton)
                line.menuRequested(event.x, event.y)
            else
                line.activated()
        }
    }
}
