#pragma once

#include "core/realtime/realtime_status.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

namespace plix {
struct ImOutboxEvent;
}

namespace plix::cli {

// One line of `watch`, in both of its forms.
struct WatchLine {
    QJsonObject json; // {"kind":"status",...} or {"kind":"event",...}
    QString text;
};

WatchLine statusLine(RealtimeStatus status);
// The event name, its eventType and conversation id; the message's text
// only when `showText` is set and the event carries a message.
WatchLine outboxLine(const ImOutboxEvent &event, bool showText);
// Any other pushed event: its name and, when its data names one, the
// conversation id.
WatchLine eventLine(const QString &event, const QJsonValue &data = QJsonValue());

} // namespace plix::cli
