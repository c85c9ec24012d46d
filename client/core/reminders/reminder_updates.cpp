/*
 * Wraps an event handler in a filter that passes data and frame on unchanged when the predicate
 * accepts the conversation they name.
 */
#include "core/reminders/reminder_updates.h"

#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace plix {

RealtimeEventHandler forwardedReminderUpdates(std::function<bool(const QString &conversationId)> forwards,
                                              RealtimeEventHandler handler) {
    return [forwards = std::move(forwards), handler = std::move(handler)](const QJsonValue &data,
                                                                           const WsEnvelope &frame) {
        // Data that is not an object reads as an empty one, so it is dropped like data without an
        // id.
        const QJsonValue conversationId = data.toObject().value("conversationId"_L1);
        if (conversationId.isString() && forwards && forwards(conversationId.toString()))
            handler(data, frame);
    };
}

} // namespace plix
