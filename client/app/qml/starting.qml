// The window's first content, drawn before the composition root exists and
// replaced by the root page as soon as it does: the start-up view's mark and
// dots. It imports nothing of the client's, so the first frame waits for
// none of it; the background follows Theme's rule (a dark system palette
// means dark) with Theme's two colours.
import QtQuick

Rectangle {
    SystemPalette { id: system }
    color: system.window.hslLightness < 0.5 ? "#0F1720" : "#F4F1EA"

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
