// The floor for the shell's start-up figures: one Qt Quick window with one
// rectangle, reporting its first swapped frame on standard error like plix.
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <cstdio>

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nRectangle { color: \"#F4F1EA\"; anchors.fill: parent }", QUrl());
    QQuickWindow window;
    auto *item = qobject_cast<QQuickItem *>(component.create());
    if (!item)
        return 1;
    item->setParentItem(window.contentItem());
    window.resize(1000, 720);
    bool seen = false;
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &app,
        [&seen] {
            if (!seen) {
                seen = true;
                std::fputs("first frame\n", stderr);
            }
        },
        Qt::QueuedConnection);
    window.show();
    return app.exec();
}
