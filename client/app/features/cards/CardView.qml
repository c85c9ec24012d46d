// An attached card drawn from its render tree (Cards.treeOf / the row's
// `card` role): the shell's summary and folding, then the root node. Every
// text is the service's and shown as plain text; actions leave through
// actionTriggered, which the row passes on to Cards.trigger.
import QtQuick
import Plix.App

Item {
    id: view
    required property var tree
    signal actionTriggered(var action)

    readonly property var shell: tree && tree.shell ? tree.shell : null
    property bool collapsed: shell ? shell.collapsed : false
    onShellChanged: collapsed = shell ? shell.collapsed : false

    implicitWidth: 320
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: view.width
        spacing: 8

        Item {
            id: header
            objectName: "cardShell"
            visible: view.shell !== null
            width: parent.width
            height: visible ? Math.max(summary.implicitHeight + (detail.visible ? detail.implicitHeight + 2 : 0), 20) : 0
            Accessible.role: Accessible.Button
            Accessible.name: summary.text
            Accessible.description: I18n.text(view.collapsed ? "cards.expand" : "cards.collapse", I18n.revision)

            Text {
                id: summary
                anchors.left: parent.left
                anchors.right: fold.left
                anchors.rightMargin: 8
                text: view.shell ? view.shell.summary : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Theme.text
                font.family: Theme.monoMediumFont
                font.pixelSize: 13
            }
            Text {
                id: detail
                anchors.top: summary.bottom
                anchors.topMargin: 2
                anchors.left: parent.left
                anchors.right: fold.left
                visible: text.length > 0
                text: view.shell ? view.shell.detail : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textMuted
                font.family: Theme.monoFont
                font.pixelSize: 12
            }
            CardIcon {
                id: fold
                anchors.right: parent.right
                anchors.verticalCenter: summary.verticalCenter
                name: "chevronRight"
                rotation: view.collapsed ? 0 : 90
                tint: Theme.textMuted
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: view.collapsed = !view.collapsed
            }
        }

        Loader {
            id: body
            width: parent.width
            active: !view.collapsed && !!(view.tree && view.tree.root && view.tree.root.t)
            // An unloaded Loader keeps its last size; hidden, the column skips it.
            visible: active
            source: "CardNode.qml"
            onLoaded: {
                item.view = view
                item.node = Qt.binding(() => view.tree ? view.tree.root : ({}))
            }
        }
    }
}
