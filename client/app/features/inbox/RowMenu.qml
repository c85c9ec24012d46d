// The context menu of an island's line: pin, mute, mark read and hiding the
// private chat on the island's line, mark read and hide on the private chat's
// own, as the inbox offers them (by the line's conversation id, which stays
// with it when rows move). Escape or a click outside closes it; Up/Down and
// Enter choose.
import QtQuick
import Plix.App

Item {
    id: menu
    anchors.fill: parent
    visible: false
    property string conversationId: ""
    property var entries: []
    property int highlighted: 0
    signal closed()

    function openFor(islandConversationId, px, py) {
        conversationId = islandConversationId
        entries = Inbox.menuFor(conversationId)
        highlighted = entries.findIndex(e => e.enabled)
        panel.x = Math.min(px, width - panel.width - 8)
        panel.y = Math.min(py, height - panel.height - 8)
        visible = true
        panel.forceActiveFocus()
    }
    function close() {
        if (!visible)
            return
        visible = false
        closed()
    }
    function choose(index) {
        const entry = entries[index]
        if (!entry || !entry.enabled)
            return
        close()
        Inbox.runMenuAction(entry.conversationId, entry.action)
    }
    function step(delta) {
        for (let i = 1; i <= entries.length; ++i) {
            const next = (highlighted + delta * i + entries.length * 2) % entries.length
            if (entries[next].enabled) {
                highlighted = next
                return
            }
        }
    }

    // The island's state may change while the menu is open.
    Connections {
        target: Inbox
        enabled: menu.visible
        function onRowsChanged() { menu.refresh() }
        function onPinsChanged() { menu.refresh() }
    }
    function refresh() {
        const key = entries[highlighted] ? entries[highlighted].action : ""
        entries = Inbox.menuFor(conversationId)
        if (entries.length === 0) {
            close()
            return
        }
        const kept = entries.findIndex(e => e.action === key && e.enabled)
        highlighted = kept >= 0 ? kept : entries.findIndex(e => e.enabled)
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: menu.close()
    }

    Rectangle {
        id: panel
        objectName: "rowMenu"
        width: 200
        height: items.implicitHeight + 12
        radius: 12
        color: Theme.surfaceRaised
        border.color: Theme.border
        Accessible.role: Accessible.PopupMenu
        Keys.onEscapePressed: menu.close()
        Keys.onUpPressed: menu.step(-1)
        Keys.onDownPressed: menu.step(1)
        Keys.onReturnPressed: menu.choose(menu.highlighted)
        Keys.onEnterPressed: menu.choose(menu.highlighted)

        Column {
            id: items
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 6
            Repeater {
                model: menu.entries
                Rectangle {
                    required property var modelData
                    required property int index
                    objectName: "menu." + modelData.key
                    width: items.width
                    height: 36
                    radius: 8
                    color: index === menu.highlighted && modelData.enabled
                           ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12) : "transparent"
                    Accessible.role: Accessible.MenuItem
                    Accessible.name: label.text
                    Text {
                        id: label
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        text: I18n.text(modelData.key, I18n.revision)
                        textFormat: Text.PlainText
                        color: !modelData.enabled ? Theme.border
                             : modelData.key === "inbox.hide" ? Theme.danger : Theme.text
                        font.family: Theme.monoMediumFont
                        font.pixelSize: 13
                    }
                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        onEntered: if (modelData.enabled) menu.highlighted = index
                        onClicked: menu.choose(index)
                    }
                }
            }
        }
    }
}
