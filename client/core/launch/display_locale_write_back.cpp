/*
 * Sends a user's language choice to the service in the background, one PUT at a time. enqueue()
 * fills a single slot and starts drain() unless it already runs; drain() then empties the slot
 * until nothing is left. The fields are plain and unlocked, so calls belong on one thread.
 */
#include "core/launch/display_locale_write_back.h"

#include "core/http/http_client.h"

#include <QCoro/QCoroTask>
#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace plix {

struct DisplayLocaleWriteBack::State {
    struct Request {
        QString accountId;
        QString mode;
    };

    HttpClient *http = nullptr;
    QString currentAccount;
    std::optional<Request> pending;
    bool sending = false;
    bool alive = true;

    static QCoro::Task<> drain(std::shared_ptr<State> state);
};

// Takes the shared_ptr by value so that the coroutine's frame keeps the state alive when the owner
// is destroyed during a request.
QCoro::Task<> DisplayLocaleWriteBack::State::drain(std::shared_ptr<State> state) {
    state->sending = true;
    while (state->alive && state->pending) {
        // The slot is emptied before the wait so that a newer choice can fill it: with A on the
        // wire, B and then C leave only C to send next.
        const Request next = *std::exchange(state->pending, std::nullopt);
        // Skips a choice enqueued under a key other than the last one given to
        // setCurrentAccount().
        if (next.accountId != state->currentAccount)
            continue;
        RequestOptions options;
        options.body = QJsonObject{{u"mode"_s, next.mode}};
        options.timeoutMs = kDisplayLocaleWriteTimeoutMs;
        options.isContextCurrent = [weak = std::weak_ptr<State>(state), account = next.accountId] {
            const auto s = weak.lock();
            return s && s->alive && s->currentAccount == account;
        };
        try {
            auto sending = state->http->put(u"/api/me/display-locale"_s, std::move(options));
            co_await std::move(sending);
        } catch (const std::exception &) {
            // Ignored: the choice holds locally.
        }
    }
    state->sending = false;
}

DisplayLocaleWriteBack::DisplayLocaleWriteBack(HttpClient &http) : state_(std::make_shared<State>()) {
    state_->http = &http;
}

DisplayLocaleWriteBack::~DisplayLocaleWriteBack() {
    state_->alive = false;
    state_->pending.reset();
}

void DisplayLocaleWriteBack::setCurrentAccount(const QString &accountId) {
    if (accountId == state_->currentAccount)
        return;
    state_->currentAccount = accountId;
    state_->pending.reset();
}

void DisplayLocaleWriteBack::enqueue(const QString &accountId, const QString &mode) {
    state_->pending = State::Request{accountId, mode};
    if (!state_->sending)
        State::drain(state_);
}

bool DisplayLocaleWriteBack::isSending() const {
    return state_->sending;
}

} // namespace plix
