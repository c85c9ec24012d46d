// The window while the client starts: the mark and the dots, or what went
// wrong with a way to try again.
import QtQuick
import Plix.App
import "components"

Rectangle {
    color: Theme.background

    Column {
        anchors.centerIn: parent
        spacing: 36

        LogoMark {
            anchors.horizontalCenter: parent.horizontalCenter
        }

        LoadingDots {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !AppShell.startupFailed
        }

        // Built only when start-up fails: hidden text still lays itself out.
        Loader {
            anchors.horizontalCenter: parent.horizontalCenter
            active: AppShell.startupFailed
            sourceComponent: RetryNotice {
                onRetry: AppShell.retry()
            }
        }
    }
}
