#pragma once

#include "core/im/im_records.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>
#include <optional>

namespace plix {

class ConversationListStore;
class ImConversationsApi;

// The "Mute notifications" switch of one group conversation: it re-reads the
// setting when shown, saves a toggle against the version it saw, and says
// when it cannot be sure what the service holds.
class NotificationSwitch final : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Confirming, Saving, Uncertain };
    Q_ENUM(State)
    enum class Note {
        None,
        NewerSetting,  // "This group uses a newer notification setting. Update the app to change it."
        NotUpdatable,  // "Notification settings for this group can't be changed right now."
        NotSaved,      // "Your change wasn't saved. The current group notification setting is shown."
    };
    Q_ENUM(Note)

    // `api` and `list` must outlive the switch. A change of `currentUserNo`
    // abandons whatever is running.
    NotificationSwitch(ImConversationsApi &api, ConversationListStore &list, std::function<QString()> currentUserNo,
                       QString conversationId, std::optional<ConversationNotificationSettings> known,
                       QObject *parent = nullptr);

    State state() const { return state_; }
    Note note() const;
    bool muted() const { return settings_ && settings_->level == QStringLiteral("NONE"); }
    bool usable() const;
    const std::optional<ConversationNotificationSettings> &settings() const { return settings_; }

    // On focus, and for "Check again".
    QCoro::Task<> confirm();
    // Ignored unless usable and idle.
    QCoro::Task<> setMuted(bool mute);

signals:
    void changed();

private:
    static QCoro::Task<> runConfirm(QPointer<NotificationSwitch> self);
    static QCoro::Task<> runSave(QPointer<NotificationSwitch> self, bool mute);
    static QCoro::Task<bool> reread(QPointer<NotificationSwitch> self, QString userNo);
    void apply(const ConversationNotificationSettings &settings);
    void setState(State state, bool notSaved = false);

    ImConversationsApi &api_;
    ConversationListStore &list_;
    std::function<QString()> currentUserNo_;
    QString conversationId_;
    std::optional<ConversationNotificationSettings> settings_;
    State state_ = State::Idle;
    bool notSaved_ = false;
};

} // namespace plix
