// A page that uses a sibling component (found through the generated qmldir)
// and one from a folder import.
import QtQuick
import "../widgets"

Item {
    objectName: "notes page"
    property alias badgeCount: badge.count
    property alias counterValue: counter.value
    Badge2 { id: badge; count: 3 }
    Counter { id: counter }
}
