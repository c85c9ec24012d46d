// The menu of one message, laid over the chat: the quick reactions on top,
// then Copy, Reply, Re-edit, Unsend and Delete, each only when the screen
// says the message allows it. The screen opens it at the point a row's
// menuRequested gave (window coordinates) and acts on its signals. Escape or
// a click outside closes it; Up/Down and Enter choose.
import QtQuick
import Plix.App

Item {
    id: menu
    anchors.fill: parent
    visible: false

    property string messageId: ""
    property bool canCopy: false
    property bool canReply: false
    property bool canReedit: false
    property bool canUnsend: false
    property bool canDelete: false
    property bool canReact: false
    property int highlighted: 0
    // Where the menu was asked for; the panel stays in the window as its
    // entries and quick reactions lay out.
    property point requested

    signal copyRequested(string messageId)
    signal replyRequested(string messageId)
    signal reeditRequested(string messageId)
    signal unsendRequested(string messageId)
    signal deleteRequested(string messageId)
    signal reactionPicked(string messageId, string type)
    signal moreReactionsRequested(string messageId)
    signal closed()

    readonly property var entries: {
        const all = []
        if (canCopy) all.push({ key: "chatRow.menuCopy", action: "copy" })
        if (canReply) all.push({ key: "chatRow.menuReply", action: "reply" })
        if (canReedit) all.push({ key: "chatRow.menuReedit", action: "reedit" })
        if (canUnsend) all.push({ key: "chatRow.menuUnsend", action: "unsend" })
        if (canDelete) all.push({ key: "chatRow.menuDelete", action: "delete" })
        return all
    }
    // `at` in the coordinates of the item the menu fills. A menu with nothing
    // to offer (no item, and no quick reactions or none to show) does not open.
    function openAt(id, at) {
        messageId = id
        if (entries.length === 0 && !canReact)
            return false
        visible = true
        if (entries.length === 0 && quick.status !== Loader.Ready) {
            visible = false
            return false
        }
        highlighted = 0
        requested = at
        panel.forceActiveFocus()
        return true
    }
    function close() {
        if (!visible)
            return
        visible = false
        closed()
    }
    function choose(index) {
        const entry = entries[index]
        if (!entry)
            return
        const id = messageId
        close()
        switch (entry.action) {
        case "copy": menu.copyRequested(id); break
        case "reply": menu.replyRequested(id); break
        case "reedit": menu.reeditRequested(id); break
        case "unsend": menu.unsendRequested(id); break
        case "delete": menu.deleteRequested(id); break
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: menu.close()
    }

    Rectangle {
        id: panel
        objectName: "messageMenu"
        x: Math.max(8, Math.min(menu.requested.x, menu.width - width - 8))
        y: Math.max(8, Math.min(menu.requested.y, menu.height - height - 8))
        width: Math.max(200, quick.item ? (quick.item as Item).implicitWidth + 12 : 0)
        height: layout.implicitHeight + 12
        radius: 12
        color: Theme.surfaceRaised
        border.color: Theme.border
        Accessible.role: Accessible.PopupMenu
        Keys.onEscapePressed: menu.close()
        Keys.onUpPressed: menu.highlighted = (menu.highlighted + menu.entries.length - 1) % Math.max(1, menu.entries.length)
        Keys.onDownPressed: menu.highlighted = (menu.highlighted + 1) % Math.max(1, menu.entries.length)
        Keys.onReturnPressed: menu.choose(menu.highlighted)
        Keys.onEnterPressed: menu.choose(menu.highlighted)

        Column {
            id: layout
            x: 6
            y: 6
            width: parent.width - 12

            Loader {
                id: quick
                active: menu.canReact && menu.visible
                visible: status === Loader.Ready
                width: parent.width
                source: "../../reactions/QuickReactions.qml"
                // The hosted file is another feature's, unknown to the linter.
                // qmllint disable type
                onLoaded: {
                    item.picked.connect(type => { const id = menu.messageId; menu.close(); menu.reactionPicked(id, type) })
                    item.moreRequested.connect(() => { const id = menu.messageId; menu.close(); menu.moreReactionsRequested(id) })
                }
                // qmllint enable type
            }
            Rectangle {
                visible: quick.visible && menu.entries.length > 0
                width: parent.width
                height: 9
                color: "transparent"
                Rectangle {
                    anchors.centerIn: parent
                    width: parent.width - 12
                    height: 1
                    color: Theme.border
                }
            }

            Repeater {
                model: menu.entries
                Rectangle {
                    required property var modelData
                    required property int index
                    objectName: "menu." + modelData.action
                    width: layout.width
                    height: 34
                    radius: 8
                    color: index === menu.highlighted
                           ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12) : "transparent"
                    Accessible.role: Accessible.MenuItem
                    Accessible.name: label.text
                    Accessible.onPressAction: menu.choose(index)
                    Text {
                        id: label
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        text: I18n.text(modelData.key, I18n.revision)
                        textFormat: Text.PlainText
                        color: modelData.action === "delete" || modelData.action === "unsend" ? Theme.danger : Theme.text
                        font.family: Theme.monoMediumFont
                        font.pixelSize: 13
                    }
                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        onEntered: menu.highlighted = index
                        onClicked: menu.choose(index)
                    }
                }
            }
        }
    }
}
