// The sticker panel of the composer: a tab per catalog group and one for the
// user's own stickers. A click sends the sticker into `conversationId`; a
// right click on one's own offers "Move to front" and "Delete sticker".
import QtQuick
import Plix.App

Rectangle {
    id: panel
    objectName: "stickerPanel"
    property string conversationId: ""
    property int tab: 0
    readonly property var items: {
        Reactions.stickerTabs // re-read when the catalogs change
        return Reactions.stickers(tab)
    }
    signal sent(string memeId)

    implicitWidth: 360
    implicitHeight: 300
    radius: 14
    color: Theme.surfaceRaised
    border.color: Theme.border

    Row {
        id: tabs
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        spacing: 4
        height: 36
        Repeater {
            model: Reactions.stickerTabs
            Rectangle {
                required property var modelData
                required property int index
                objectName: "stickerTab." + index
                width: label.implicitWidth + (icon.visible ? 30 : 20)
                height: 32
                radius: 8
                color: panel.tab === index ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16) : "transparent"
                Accessible.role: Accessible.PageTab
                Accessible.name: label.text
                Row {
                    anchors.centerIn: parent
                    spacing: 6
                    Image {
                        id: icon
                        anchors.verticalCenter: parent.verticalCenter
                        visible: modelData.iconUrl !== ""
                        source: modelData.iconUrl
                        width: 18
                        height: 18
                        sourceSize.width: 36
                        sourceSize.height: 36
                        asynchronous: true
                    }
                    Text {
                        id: label
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.name
                        textFormat: Text.PlainText
                        color: panel.tab === index ? Theme.accent : Theme.text
                        font.family: Theme.monoMediumFont
                        font.pixelSize: 12
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: panel.tab = index
                }
            }
        }
    }

    GridView {
        id: grid
        objectName: "stickerGrid"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: tabs.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 8
        clip: true
        cellWidth: Math.floor(width / 4)
        cellHeight: cellWidth
        model: panel.items
        delegate: Item {
            required property var modelData
            width: grid.cellWidth
            height: grid.cellHeight
            objectName: "sticker." + modelData.id
            Rectangle {
                anchors.fill: parent
                anchors.margins: 4
                radius: 10
                color: mouse.containsMouse ? Theme.field : "transparent"
            }
            Image {
                anchors.fill: parent
                anchors.margins: 10
                source: modelData.url
                sourceSize.width: 128
                sourceSize.height: 128
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
            MouseArea {
                id: mouse
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onClicked: (event) => {
                    if (event.button === Qt.RightButton) {
                        if (modelData.custom)
                            menu.openFor(modelData.id, mapToItem(panel, event.x, event.y))
                        return
                    }
                    Reactions.sendSticker(panel.conversationId, panel.tab, modelData.id)
                    panel.sent(modelData.id)
                }
            }
        }
    }

    Loader {
        anchors.centerIn: grid
        active: panel.items.length === 0
        sourceComponent: Text {
            text: I18n.text("reactions.sticker.empty", I18n.revision)
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.family: Theme.monoMediumFont
            font.pixelSize: 12
        }
    }

    Rectangle {
        id: menu
        objectName: "stickerMenu"
        property string memeId: ""
        visible: false
        width: 180
        height: menuItems.implicitHeight + 12
        radius: 10
        color: Theme.surface
        border.color: Theme.border
        function openFor(id, at) {
            memeId = id
            x = Math.min(at.x, panel.width - width - 8)
            y = Math.min(at.y, panel.height - height - 8)
            visible = true
        }
        Column {
            id: menuItems
            anchors.fill: parent
            anchors.margins: 6
            Repeater {
                model: [{ key: "reactions.sticker.moveToFront", danger: false },
                        { key: "reactions.sticker.delete", danger: true }]
                Rectangle {
                    required property var modelData
                    width: menuItems.width
                    height: 32
                    radius: 6
                    color: itemMouse.containsMouse ? Theme.field : "transparent"
                    Accessible.role: Accessible.MenuItem
                    Accessible.name: itemLabel.text
                    Text {
                        id: itemLabel
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: parent.left
                        anchors.leftMargin: 10
                        text: I18n.text(modelData.key, I18n.revision)
                        textFormat: Text.PlainText
                        color: modelData.danger ? Theme.danger : Theme.text
                        font.family: Theme.monoMediumFont
                        font.pixelSize: 12
                    }
                    MouseArea {
                        id: itemMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: {
                            menu.visible = false
                            if (modelData.danger)
                                Reactions.deleteSticker(menu.memeId)
                            else
                                Reactions.moveStickerToFront(menu.memeId)
                        }
                    }
                }
            }
        }
    }
}
