// A count or a dot on a tab or row. An empty label shows a dot; `shown`
// false hides it.
import QtQuick
import Plix.App

Rectangle {
    id: badge
    property string label
    property bool shown: true

    visible: shown
    height: label.length > 0 ? 18 : 8
    width: label.length > 0 ? Math.max(18, count.implicitWidth + 10) : 8
    radius: height / 2
    color: Theme.danger

    Text {
        id: count
        anchors.centerIn: parent
        text: badge.label
        textFormat: Text.PlainText
        color: Theme.onAccent
        font.family: Theme.monoMediumFont
        font.pixelSize: 11
    }
}
