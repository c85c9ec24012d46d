/*
 * Checks the filter that forwardedReminderUpdates puts in front of a handler: data passes only
 * when its conversationId is a string the predicate accepts.
 */
#include "core/reminders/reminder_updates.h"

#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace plix;
using namespace Qt::StringLiterals;

TEST(ReminderUpdates, OnlyDataNamingAForwardedConversationReachesTheHandler) {
    QStringList heard;
    const RealtimeEventHandler handler = forwardedReminderUpdates(
        [](const QString &id) { return id == u"cross"; },
        [&](const QJsonValue &data, const WsEnvelope &) { heard << data.toObject().value("conversationId"_L1).toString(); });
    const QJsonValue cases[] = {
        QJsonObject{{u"conversationId"_s, u"cross"_s}, {u"scheduledTaskId"_s, 4}},
        QJsonObject{{u"conversationId"_s, u"local"_s}},
        QJsonObject{{u"conversationId"_s, 5}},
        QJsonObject{},
        QJsonValue(),
    };
    for (const QJsonValue &data : cases)
        handler(data, WsEnvelope{.type = u"event"_s, .event = u"reminder.updated"_s, .data = data});
    // A wrongly forwarded case would add an entry too, an empty string for the number 5, so
    // comparing the whole list catches it.
    EXPECT_EQ(heard, QStringList{u"cross"_s});
}
