#pragma once

#include <QtCore/QJsonValue>
#include <QtCore/QObject>
#include <QtCore/QString>

namespace plix::shell {

// Events from the shell to the pages ("tray://open-conversation",
// "tray-preview-data"). Every window's bridge delivers those meant for it.
class ShellEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void emitToAll(const QString &name, const QJsonValue &payload) { emit emitted(name, payload, {}); }
    void emitTo(const QString &windowLabel, const QString &name, const QJsonValue &payload) {
        emit emitted(name, payload, windowLabel);
    }

signals:
    // `target` is a window label, or empty for every window.
    void emitted(const QString &name, const QJsonValue &payload, const QString &target);
};

} // namespace plix::shell
