// A round avatar: the picture when there is one, otherwise the first letter
// of the name on the stock avatar's colour, or on one chosen from the name.
import QtQuick
import Plix.App

Rectangle {
    id: avatar
    property string name
    property url source
    property int size: 40
    // A stock avatar's id ("avatar-otter"), as the profile keeps it.
    property string stock

    readonly property var stockTints: ({
        "avatar-otter": "#B0703C", "avatar-fox": "#E07A5F", "avatar-panda": "#5B6C8F",
        "avatar-cat": "#F2A541", "avatar-owl": "#6D597A", "avatar-seal": "#1B6CA8"
    })

    readonly property var tints: ["#2EC4B6", "#1B6CA8", "#E07A5F", "#81B29A", "#F2CC8F", "#6D597A"]

    width: size
    height: size
    radius: size / 2
    clip: true
    color: {
        if (stockTints[stock])
            return stockTints[stock]
        let sum = 0
        for (let i = 0; i < name.length; ++i)
            sum = (sum + name.charCodeAt(i)) % 997
        return tints[sum % tints.length]
    }

    Text {
        anchors.centerIn: parent
        visible: picture.status !== Image.Ready
        text: avatar.name.length > 0 ? avatar.name.charAt(0).toUpperCase() : "?"
        textFormat: Text.PlainText
        color: "white"
        font.family: Theme.pixelFont
        font.pixelSize: avatar.size * 0.42
    }

    Image {
        id: picture
        anchors.fill: parent
        source: avatar.source
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        sourceSize.width: avatar.size * 2
        sourceSize.height: avatar.size * 2
    }
}
