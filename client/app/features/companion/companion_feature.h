#pragma once

#include "app/root/feature.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <memory>

namespace plix {
class AgentActivityRuns;
class AgentTypingStore;
class CompanionNotifications;
class CompanionStore;
}

namespace plix::app {

class AgentIndicatorView;
class AgentPersonaView;
class AuthStore;
class CompanionChatView;
class CompanionSettingsView;
class InboxFeature;
struct AppServices;

// The AI companion and the island agents at work: the companion's API,
// store and sync (following the signed-in account, the realtime line, the
// network and the window), its entry row in the Messages list and its
// unread count in the tab's total, the chat and settings screens, and the
// indicator strip, activity text and reply mode of island chats.
class CompanionFeature final : public QObject, public Feature {
    Q_OBJECT
    Q_PROPERTY(bool entryVisible READ entryVisible NOTIFY entryChanged)
    Q_PROPERTY(QString entryPreview READ entryPreview NOTIFY entryChanged)
    Q_PROPERTY(QString entryTime READ entryTime NOTIFY entryChanged)
    Q_PROPERTY(QString entryBadgeKind READ entryBadgeKind NOTIFY entryChanged)
    Q_PROPERTY(QString entryBadgeText READ entryBadgeText NOTIFY entryChanged)
    Q_PROPERTY(bool entryMuted READ entryMuted NOTIFY entryChanged)
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY entryChanged)

public:
    CompanionFeature(AppServices &services, AuthStore &auth, InboxFeature &inbox);
    ~CompanionFeature() override;

    void mount() override;

    CompanionStore &store() const;
    // Its new messages and unread count, for the desktop notifier.
    CompanionNotifications &notifications() const;
    AgentTypingStore &typing() const;
    AgentActivityRuns &activityRuns() const;

    bool entryVisible() const;
    QString entryPreview() const;
    QString entryTime() const;
    QString entryBadgeKind() const;
    QString entryBadgeText() const;
    bool entryMuted() const;
    int unreadCount() const;

    // Opens /chat/big-octopus from the Messages list (only with a summary).
    Q_INVOKABLE void open();
    Q_INVOKABLE plix::app::CompanionChatView *openChat(QObject *screen);
    Q_INVOKABLE plix::app::CompanionSettingsView *openSettings(QObject *screen);
    // The indicator strip of an island chat screen.
    Q_INVOKABLE plix::app::AgentIndicatorView *openIndicator(QObject *screen, const QString &conversationId,
                                                             const QString &agentName);
    // The island agent's personalities, for the island owning `conversationId`.
    Q_INVOKABLE plix::app::AgentPersonaView *openPersonas(QObject *screen, const QString &conversationId);
    // Opens the island's private AI chat from its group (made when needed;
    // `fromSettings` also un-hides it).
    Q_INVOKABLE void openPrivateChat(const QString &conversationId, bool fromSettings = false);
    // The island agent's name for the chat of `conversationId` (the stock
    // name when the island names none); empty for a chat of no known island.
    Q_INVOKABLE QString agentNameOf(const QString &conversationId) const;
    // The agent's reply mode of the island whose group is `conversationId`:
    // "FREE", "MENTION_ONLY" or "" when the island offers no switch (or it
    // is the private chat, where the agent always answers).
    Q_INVOKABLE QString replyModeOf(const QString &conversationId) const;
    // Toggles it, with the toast that says how it went.
    Q_INVOKABLE void toggleReplyMode(const QString &conversationId);

signals:
    void entryChanged();
    void replyModeChanged(const QString &conversationId);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace plix::app
