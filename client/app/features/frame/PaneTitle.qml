// The large title at the top of a tab's screen.
import QtQuick
import Plix.App

Text {
    x: 28
    y: 26
    textFormat: Text.PlainText
    color: Theme.text
    font.family: Theme.pixelFont
    font.pixelSize: 24
}
