// The children of a row side by side: components keep their own width,
// text and containers share what is left; `justify` places them when
// nothing stretches, `align` across. With `wrap` they flow onto more lines.
import QtQuick

Item {
    id: row
    property var nodes: []
    property int gap: 0
    property string align: "start"
    property string justify: "start"
    property bool wrap: false
    property CardView view

    // Text and containers take the room they are given; the rest keep their own width.
    function flexible(t) {
        return t === "col" || t === "list" || t === "row" || t === "text" || t === "messageBody" ||
               t === "reminderStack" || t === "divider"
    }

    implicitWidth: wrap ? flow.implicitWidth : lineWidth
    implicitHeight: wrap ? flow.implicitHeight : lineHeight
    property real lineWidth: 0
    property real lineHeight: 0

    function place() {
        if (wrap)
            return
        const items = []
        for (let i = 0; i < line.count; ++i) {
            const item = line.itemAt(i)
            if (item)
                items.push(item)
        }
        let fixed = row.gap * Math.max(0, items.length - 1)
        let flexibleCount = 0
        let natural = fixed
        for (const item of items) {
            natural += item.implicitWidth
            if (item.fills)
                ++flexibleCount
            else
                fixed += item.implicitWidth
        }
        const share = flexibleCount > 0 ? Math.max(0, (row.width - fixed) / flexibleCount) : 0
        let used = 0
        for (const item of items) {
            item.width = item.fills ? share : Math.min(item.implicitWidth, row.width)
            used += item.width
        }
        used += row.gap * Math.max(0, items.length - 1)
        const spare = Math.max(0, row.width - used)
        let spacing = row.gap
        let x = 0
        if (flexibleCount === 0 && row.justify === "space-between" && items.length > 1)
            spacing += spare / (items.length - 1)
        else if (flexibleCount === 0 && row.justify === "center")
            x = spare / 2
        else if (flexibleCount === 0 && row.justify === "end")
            x = spare
        let height = 0
        for (const item of items)
            height = Math.max(height, item.height)
        for (const item of items) {
            item.x = x
            x += item.width + spacing
            if (row.align === "stretch")
                item.height = height
            item.y = row.align === "center" ? (height - item.height) / 2
                   : row.align === "end" ? height - item.height : 0
        }
        lineWidth = natural
        lineHeight = height
    }

    onWidthChanged: place()
    onGapChanged: place()

    Repeater {
        id: line
        model: row.wrap ? [] : row.nodes
        delegate: Loader {
            required property var modelData
            readonly property bool fills: row.flexible(modelData.t)
            Component.onCompleted: setSource("CardNode.qml", { node: modelData, view: row.view, inRow: true })
            onModelDataChanged: if (item) item.node = modelData
            onImplicitWidthChanged: row.place()
            onImplicitHeightChanged: row.place()
            onLoaded: row.place()
        }
        onCountChanged: row.place()
    }

    Flow {
        id: flow
        width: row.width
        visible: row.wrap
        spacing: row.gap
        Repeater {
            model: row.wrap ? row.nodes : []
            delegate: Loader {
                required property var modelData
                width: Math.min(implicitWidth, flow.width)
                Component.onCompleted: setSource("CardNode.qml", { node: modelData, view: row.view, inRow: true })
                onModelDataChanged: if (item) item.node = modelData
            }
        }
    }
}
