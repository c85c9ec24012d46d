// The Missions tab's screen, until the missions land.
import QtQuick
import Plix.App
import "../../components"

Item {
    objectName: "missionsPane"

    PaneTitle { text: I18n.text("tabs.missions", I18n.revision) }

    Notice {
        anchors.centerIn: parent
        glyph: "shell"
        title: I18n.text("tabs.missions", I18n.revision)
        body: I18n.text("frame.missionsBody", I18n.revision)
    }
}
