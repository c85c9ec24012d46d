import QtQuick

Item {
    objectName: "settings page"
}
