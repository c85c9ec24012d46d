import QtQuick

Item {
    objectName: "desktop login page"
}
