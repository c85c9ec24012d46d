#pragma once

#include <QtCore/QJsonValue>
#include <QtCore/QString>

namespace plix::shell {

// What the tray set-up provides to the native commands. Absent (no tray set
// up), every tray command answers null and does nothing.
class TrayCommands {
public:
    virtual ~TrayCommands() = default;
    virtual void setAlert(bool alert) = 0;
    virtual void setPreview(const QJsonValue &payload) = 0;
    virtual QJsonValue preview() const = 0;
    virtual void previewReady(double width, double height) = 0;
    virtual void previewMouse(bool inside) = 0;
    virtual void previewOpen(const QString &conversationId, const QString &conversationType) = 0;
    virtual void previewIgnore() = 0;
};

} // namespace plix::shell
