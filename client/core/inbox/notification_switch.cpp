/*
 * Keeps one conversation's notification level in step with the service and works out which note
 * explains a switch that can't be used or a change that wasn't kept. confirm() reads the level;
 * setMuted() writes it and, after an error, reads it back. Their coroutines drop the result when
 * the switch is gone or currentUserNo_ no longer gives the number it gave at the start. An
 * accepted answer goes to settings_ and the list store together.
 */
#include "core/inbox/notification_switch.h"

#include "core/errors/error.h"
#include "core/im/im_conversations_api.h"
#include "core/inbox/conversation_list_store.h"

using namespace Qt::StringLiterals;

namespace plix {

NotificationSwitch::NotificationSwitch(ImConversationsApi &api, ConversationListStore &list,
                                       std::function<QString()> currentUserNo, QString conversationId,
                                       std::optional<ConversationNotificationSettings> known, QObject *parent)
    : QObject(parent), api_(api), list_(list), currentUserNo_(std::move(currentUserNo)),
      conversationId_(std::move(conversationId)), settings_(std::move(known)) {}

// An absent canUpdate counts as false. A level other than ALL or NONE also blocks the switch, so a
// toggle can't overwrite a setting this client doesn't know.
bool NotificationSwitch::usable() const {
    return settings_ && settings_->canUpdate.value_or(false) &&
           (settings_->level == u"ALL"_s || settings_->level == u"NONE"_s);
}

// The order matters: an unsaved change is reported even while the switch is usable, and an unknown
// level wins over a missing right to update.
NotificationSwitch::Note NotificationSwitch::note() const {
    if (notSaved_)
        return Note::NotSaved;
    if (!settings_ || usable())
        return Note::None;
    if (settings_->level != u"ALL"_s && settings_->level != u"NONE"_s)
        return Note::NewerSetting;
    return Note::NotUpdatable;
}

void NotificationSwitch::apply(const ConversationNotificationSettings &settings) {
    settings_ = settings;
    list_.applyNotificationSettings(conversationId_, settings);
}

// notSaved defaults to false, so the next confirm or save clears an earlier NotSaved note.
void NotificationSwitch::setState(State state, bool notSaved) {
    state_ = state;
    notSaved_ = notSaved;
    emit changed();
}

QCoro::Task<> NotificationSwitch::confirm() {
    return runConfirm(QPointer(this));
}

QCoro::Task<> NotificationSwitch::setMuted(bool mute) {
    return runSave(QPointer(this), mute);
}

QCoro::Task<bool> NotificationSwitch::reread(QPointer<NotificationSwitch> self, QString userNo) {
    try {
        auto call = self->api_.getConversationNotificationSettings(self->conversationId_);
        const auto answer = co_await std::move(call);
        if (!self || self->currentUserNo_() != userNo)
            co_return false;
        self->apply(answer.notificationSettings);
        co_return true;
    } catch (const Error &) {
        // False means either a failed read or an abandoned one, so callers test self and the user
        // again before they set a state.
        co_return false;
    }
}

QCoro::Task<> NotificationSwitch::runConfirm(QPointer<NotificationSwitch> self) {
    // Uncertain is let through, which is how a later confirm can settle it.
    if (!self || self->state_ == State::Saving || self->state_ == State::Confirming)
        co_return;
    const QString userNo = self->currentUserNo_();
    self->setState(State::Confirming);
    auto read = reread(self, userNo);
    const bool confirmed = co_await std::move(read);
    if (!self || self->currentUserNo_() != userNo)
        co_return;
    self->setState(confirmed ? State::Idle : State::Uncertain);
}

QCoro::Task<> NotificationSwitch::runSave(QPointer<NotificationSwitch> self, bool mute) {
    if (!self || !self->usable() || self->state_ == State::Saving || self->state_ == State::Confirming)
        co_return;
    const QString userNo = self->currentUserNo_();
    const QString level = mute ? u"NONE"_s : u"ALL"_s;
    self->setState(State::Saving);
    try {
        // Dereferencing settings_ relies on the usable() test above, which fails when there are no
        // settings.
        auto call = self->api_.updateConversationNotificationSettings(
            self->conversationId_, {.level = level, .expectedVersion = self->settings_->version});
        const auto answer = co_await std::move(call);
        if (!self || self->currentUserNo_() != userNo)
            co_return;
        self->apply(answer.notificationSettings);
        self->setState(State::Idle);
        co_return;
    } catch (const Error &) {
    }
    if (!self || self->currentUserNo_() != userNo)
        co_return;
    // What does the service hold now?
    auto read = reread(self, userNo);
    const bool confirmed = co_await std::move(read);
    if (!self || self->currentUserNo_() != userNo)
        co_return;
    // Say muting failed with an Error. If the reread gives NONE, the change did get through and no
    // note shows; if it gives ALL, NotSaved shows; if the reread fails too, the state is
    // Uncertain.
    if (!confirmed)
        self->setState(State::Uncertain);
    else
        self->setState(State::Idle, self->settings_->level != level);
}

} // namespace plix
