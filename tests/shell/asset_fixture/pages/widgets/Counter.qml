import QtQuick

Item {
    property int value: 7
}
