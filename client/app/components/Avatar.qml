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

    width: size
    height: size
    radius: size / 2
    clip: true
    color: {
        const tint = Theme.stockAvatarTints[stock]
        if (tint)
            return tint
        let sum = 0
        for (let i = 0; i < name.length; ++i)
            sum = (sum + name.charCodeAt(i)) % 997
        return Theme.avatarTints[sum % Theme.avatarTints.length]
    }

    Text {
        anchors.centerIn: parent
        visible: picture.status !== Image.Ready
        text: avatar.name.length > 0 ? avatar.name.charAt(0).toUpperCase() : "?"
        textFormat: Text.PlainText
        color: Theme.avatarInk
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
