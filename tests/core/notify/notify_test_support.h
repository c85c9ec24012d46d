/*
 * Builds conversation-list entries from a few named values and answers text lookups from a fixed
 * English table, so a test states just the fields it cares about. A test fills an IslandSpec,
 * island() turns it into the GroupSummary that the tested functions take, and englishTexts() is
 * passed where they want a Translate.
 */
#pragma once

// Islands as the conversation list holds them, and the locale texts the
// notifier asks for.

#include "core/inbox/group_summary.h"
#include "core/messages/message_readers.h"

#include <QtCore/QHash>

namespace plix::test {

// Tests fill this with designated initialisers, which C++ accepts only in declaration order, so
// moving a field breaks callers that name it next to its neighbours.
struct IslandSpec {
    QString id; // the group conversation is "g-<id>", the private AI one "dm-<id>"
    QString name = QStringLiteral("Island");
    qint64 unread = 0;
    std::optional<QString> preview = QStringLiteral("hello");
    QString level = QStringLiteral("ALL");
    std::optional<QString> muteUntil;
    qint64 settingsVersion = 1;
    // Left empty, the island has no private AI chat at all; 0 gives it one with nothing unread.
    std::optional<qint64> dmUnread;
    std::optional<QString> dmPreview = QStringLiteral("from the octopus");
    std::optional<QString> lastMessageAt;
    std::optional<QString> previewType;
};

inline GroupSummary island(const IslandSpec &spec) {
    GroupSummary g;
    g.spaceNo = spec.id;
    g.conversationId = QStringLiteral("g-") + spec.id;
    g.displayName = spec.name;
    g.unreadCount = spec.unread;
    g.lastMessagePreview = spec.preview;
    g.lastMessageType = spec.previewType;
    g.lastMessageAt = spec.lastMessageAt;
    g.notificationSettings = ConversationNotificationSettings{
        .level = spec.level, .muteUntil = spec.muteUntil, .version = spec.settingsVersion, .canUpdate = true};
    if (spec.dmUnread) {
        g.directAi = DirectAiSummary{.conversationId = QStringLiteral("dm-") + spec.id,
                                     .unreadCount = *spec.dmUnread,
                                     .lastMessagePreview = spec.dmPreview};
    }
    return g;
}

inline Translate englishTexts() {
    // Static, so the lambda can use the table without capturing it and the table outlives the
    // returned function.
    static const QHash<QString, QString> texts = {
        {QStringLiteral("desktopNotify.newMessage"), QStringLiteral("You have a new message")},
        {QStringLiteral("desktopNotify.privateTitle"), QStringLiteral("Plix")},
        {QStringLiteral("desktopNotify.privateBody"), QStringLiteral("You have a new message")},
        {QStringLiteral("desktopNotify.companionTitle"), QStringLiteral("Big Zuvo")},
        {QStringLiteral("desktopNotify.trayIgnoreAll"), QStringLiteral("Ignore all")},
        {QStringLiteral("desktopNotify.trayMore"), QStringLiteral("{count} more conversations with new messages")},
        {QStringLiteral("inbox.privateChatWithZuvo"), QStringLiteral("Private chat with Zuvo")},
        {QStringLiteral("conversations.previewImage"), QStringLiteral("[Photo]")},
    };
    // A key without a text comes back as itself, so a missing entry shows up by name in a failed
    // comparison.
    return [](QStringView key) { return texts.value(key.toString(), key.toString()); };
}

} // namespace plix::test
