// An attached card: the cards' renderer over the resolved tree, or, until
// it is there or without a tree, the card's fallback text.
import QtQuick
import Plix.App

Item {
    id: card
    required property var tree
    required property string fallbackText
    property real maxWidth: 360
    signal actionTriggered(var action)

    readonly property bool drawn: view.status === Loader.Ready
    implicitWidth: drawn ? Math.min(view.implicitWidth, maxWidth) : fallback.implicitWidth
    implicitHeight: drawn ? view.implicitHeight : fallback.implicitHeight
    width: implicitWidth

    Loader {
        id: view
        width: Math.min(implicitWidth, card.maxWidth)
        active: !!card.tree
        Component.onCompleted: setSource("../../cards/CardView.qml", { tree: card.tree })
        // The hosted file is another feature's, unknown to the linter.
        // qmllint disable type
        onLoaded: item.actionTriggered.connect(action => card.actionTriggered(action))
        // qmllint enable type
        Binding { target: view.item; property: "tree"; value: card.tree; when: view.status === Loader.Ready }
    }

    Rectangle {
        id: fallback
        objectName: "cardFallback"
        visible: !card.drawn
        implicitWidth: Math.min(label.implicitWidth + 24, card.maxWidth)
        implicitHeight: label.implicitHeight + 20
        width: card.width
        height: implicitHeight
        radius: 12
        color: Theme.surfaceRaised
        border.color: Theme.border
        border.width: 1
        Text {
            id: label
            objectName: "cardFallbackText"
            x: 12
            y: 10
            width: parent.width - 24
            wrapMode: Text.Wrap
            text: card.fallbackText.length > 0 ? card.fallbackText
                                               : I18n.text("conversations.previewCard", I18n.revision)
            textFormat: Text.PlainText
            color: Theme.text
            font.family: Theme.monoFont
            font.pixelSize: 13
        }
    }
}
