// The tab bar of the signed-in frame, a rail along the window's left edge:
// the mark, then the tabs with their badges.
import QtQuick
import Plix.App
import "../../components"
import "../.."

Rectangle {
    id: rail
    objectName: "tabRail"
    implicitWidth: 84
    color: Theme.surface

    Rectangle { width: 1; height: parent.height; anchors.right: parent.right; color: Theme.border }

    Item {
        id: mark
        width: 40
        height: 40
        anchors.top: parent.top
        anchors.topMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        LogoMark {
            anchors.centerIn: parent
            scale: parent.width / width
        }
    }

    Column {
        anchors.top: mark.bottom
        anchors.topMargin: 26
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 6

        Repeater {
            model: Tabs.tabs
            delegate: Rectangle {
                id: tabButton
                required property var modelData
                readonly property bool selected: Tabs.current === modelData.name
                objectName: "tab-" + modelData.name
                width: 68
                height: 62
                radius: 16
                color: selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, Theme.dark ? 0.22 : 0.12)
                     : (hover.containsMouse ? Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.05) : "transparent")
                activeFocusOnTab: true
                border.width: activeFocus ? 2 : 0
                border.color: Theme.accent
                Accessible.role: Accessible.PageTab
                // The tab's badge is heard with its name.
                Accessible.name: modelData.badge
                    ? I18n.text(modelData.titleKey, I18n.revision) + ", "
                      + I18n.text("inbox.a11yUnread", I18n.revision).arg(modelData.badge)
                    : I18n.text(modelData.titleKey, I18n.revision)
                Accessible.onPressAction: Tabs.press(modelData.name)
                Keys.onReturnPressed: Tabs.press(modelData.name)
                Keys.onSpacePressed: Tabs.press(modelData.name)
                Behavior on color { ColorAnimation { duration: 120 } }

                TabIcon {
                    id: glyph
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.top: parent.top
                    anchors.topMargin: 9
                    width: 22
                    height: 22
                    name: tabButton.modelData.icon
                    color: tabButton.selected ? Theme.accent : Theme.textMuted
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 8
                    text: I18n.text(tabButton.modelData.titleKey, I18n.revision)
                    textFormat: Text.PlainText
                    color: tabButton.selected ? Theme.accent : Theme.textMuted
                    font.family: Theme.monoMediumFont
                    font.pixelSize: 11
                }
                Badge {
                    objectName: tabButton.modelData.name === "messages" ? "messagesTabBadge" : "badge-" + tabButton.modelData.name
                    anchors.left: glyph.right
                    anchors.leftMargin: -8
                    anchors.top: parent.top
                    anchors.topMargin: 4
                    label: tabButton.modelData.badge
                    shown: tabButton.modelData.badge.length > 0 || tabButton.modelData.dot
                    border.width: 2
                    border.color: Theme.surface
                }
                MouseArea {
                    id: hover
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: Tabs.press(tabButton.modelData.name)
                }
            }
        }
    }
}
