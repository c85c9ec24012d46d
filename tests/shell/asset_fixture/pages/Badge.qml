import QtQuick

Rectangle {
    property int count: 0
    width: 20
    height: 20
}
