// Root page: the start-up screen. Until the client's start-up lands it is a
// loading view, drawn with plain shapes so the first frame needs no fonts or
// images.
import QtQuick
import Plix.Shell

Rectangle {
    id: root
    color: "#F4F1EA"
    Accessible.role: Accessible.Pane
    Accessible.name: DesktopShell.productName

    Column {
        anchors.centerIn: parent
        spacing: 36

        LogoMark {
            anchors.horizontalCenter: parent.horizontalCenter
        }

        LoadingDots {
            anchors.horizontalCenter: parent.horizontalCenter
        }
    }
}
