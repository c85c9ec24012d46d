import QtQuick

Item {
    property int count: 0
}
