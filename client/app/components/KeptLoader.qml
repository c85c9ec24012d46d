// Builds its content the first time it is wanted and keeps it after: a tab
// keeps its state when the user switches away, and a tab never opened costs
// nothing at start-up.
import QtQuick

Loader {
    property bool wanted: false

    visible: wanted
    // A loader is a focus scope: the keys reach the shown content.
    focus: wanted
    active: false
    onWantedChanged: if (wanted) active = true
    Component.onCompleted: if (wanted) active = true
}
