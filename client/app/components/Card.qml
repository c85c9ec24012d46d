// A raised panel on the window background.
import QtQuick
import Plix.App

Rectangle {
    radius: 24
    color: Theme.surface
    border.width: 1
    border.color: Theme.border
}
