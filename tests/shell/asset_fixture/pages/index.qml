import QtQuick

Item {
    objectName: "root page"
}
