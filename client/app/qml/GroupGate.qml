// Over every screen but the in-app web page while the signed-in user's
// islands are not known: the dots while they load, "Couldn't load" with
// "Retry" when they could not be.
import QtQuick
import Plix.App
import "components"

Rectangle {
    objectName: "groupGate"
    color: Theme.background

    // Nothing underneath takes a click meanwhile.
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
    }

    LoadingDots {
        anchors.centerIn: parent
        visible: GroupCount.gate === GroupCount.Loading
    }

    Loader {
        anchors.centerIn: parent
        active: GroupCount.gate === GroupCount.Failed
        sourceComponent: RetryNotice {
            messageObjectName: "groupGateFailed"
            retryObjectName: "groupGateRetry"
            reasonKey: GroupCount.failureReasonKey
            onRetry: GroupCount.retry()
        }
    }
}
