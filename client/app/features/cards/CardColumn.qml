// The children of a column (or a list) stacked with the column's gap. Text
// and containers take the whole width; other components keep their own,
// placed by `align`.
import QtQuick

Column {
    id: column
    property var nodes: []
    property int gap: 0
    property string align: "start"
    property CardView view

    // Text and containers take the room they are given; the rest keep their own width.
    function flexible(t) {
        return t === "col" || t === "list" || t === "row" || t === "text" || t === "messageBody" ||
               t === "reminderStack" || t === "divider"
    }

    spacing: gap

    Repeater {
        model: column.nodes
        delegate: Loader {
            required property var modelData
            // Buttons and switches span a column, as the controls of a sheet do.
            readonly property bool fills: column.align === "stretch" || column.flexible(modelData.t) ||
                                          modelData.t === "button" || modelData.t === "switch"
            width: fills ? column.width : Math.min(implicitWidth, column.width)
            x: fills ? 0 : column.align === "center" ? (column.width - width) / 2
                         : column.align === "end" ? column.width - width : 0
            Component.onCompleted: setSource("CardNode.qml", { node: modelData, view: column.view })
            onModelDataChanged: if (item) item.node = modelData
        }
    }
}
