// The product mark: a sun over a wave on a rounded tile.
import QtQuick

Rectangle {
    width: 112
    height: 112
    radius: 27
    gradient: Gradient {
        orientation: Gradient.Vertical
        GradientStop { position: 0.0; color: "#2EC4B6" }
        GradientStop { position: 1.0; color: "#1B6CA8" }
    }

    Rectangle {
        width: 46
        height: 46
        radius: 23
        x: (parent.width - width) / 2
        y: 24
        color: "#FFD166"
    }

    Rectangle {
        width: 72
        height: 10
        radius: 5
        x: (parent.width - width) / 2
        y: 80
        color: "white"
    }
}
