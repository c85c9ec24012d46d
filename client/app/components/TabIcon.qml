// The line icons of the tab bar and the list rows' marks, drawn on a 24-unit grid.
import QtQuick

Canvas {
    id: icon
    property string name
    property color color: "black"
    property real lineWidth: 1.8

    readonly property var paths: ({
        "message-circle": "M7.9 20A9 9 0 1 0 4 16.1L2 22Z",
        "dock": "M12 22V8 M5 12H2a10 10 0 0 0 20 0h-3 M12 8a3 3 0 1 0 0-6 3 3 0 0 0 0 6z",
        "shell": "M12 21c-5 0-9-3.6-9-8.5C3 7.6 7 3 12 3s9 4.6 9 9.5c0 4.9-4 8.5-9 8.5z M12 21V7 M12 21 7.5 8.5 M12 21 16.5 8.5 M12 21 4 12.5 M12 21 20 12.5",
        "user": "M19 21v-2a4 4 0 0 0-4-4H9a4 4 0 0 0-4 4v2 M12 11a4 4 0 1 0 0-8 4 4 0 0 0 0 8z",
        "phone": "M7 2h10a2 2 0 0 1 2 2v16a2 2 0 0 1-2 2H7a2 2 0 0 1-2-2V4a2 2 0 0 1 2-2z M11 18h2",
        "clock": "M12 22a10 10 0 1 0 0-20 10 10 0 0 0 0 20z M12 6v6l4 2",
        "bell-off": "M8.7 3A6 6 0 0 1 18 8c0 2 .2 3.6.6 5 M17 17H3s3-2 3-9c0-.6.1-1.2.3-1.7 M10.3 21a2 2 0 0 0 3.4 0 M2 2l20 20",
        "bot": "M12 8V4H8 M6 8h12a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2v-8a2 2 0 0 1 2-2z M2 14h2 M20 14h2 M15 13v2 M9 13v2"
    })

    implicitWidth: 24
    implicitHeight: 24
    onColorChanged: requestPaint()
    onNameChanged: requestPaint()

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        ctx.scale(width / 24, height / 24)
        ctx.strokeStyle = icon.color
        ctx.lineWidth = icon.lineWidth
        ctx.lineCap = "round"
        ctx.lineJoin = "round"
        ctx.path = paths[name] || ""
        ctx.stroke()
    }
}
