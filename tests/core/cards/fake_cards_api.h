/*
 * Lets a test play the server for card calls. Each call is stored with its arguments and an
 * unsettled answer, then suspends on that answer; the test looks it up in the lists and resolves
 * or rejects it.
 */
#pragma once

#include "core/async/deferred.h"
#include "core/cards/cards_api.h"

#include <QtCore/QList>

#include <memory>

namespace plix::test {

// Records every call; each waits until the test answers it.
class FakeCardsApi final : public CardsApi {
public:
    struct StateCall {
        QString conversationId;
        QStringList messageIds;
        Deferred<CardStateAnswer> answer;
    };
    struct ActionCall {
        QString conversationId;
        QString messageId;
        QJsonObject request;
        Deferred<CardActionAnswer> answer;
    };
    QList<std::shared_ptr<StateCall>> reads;
    QList<std::shared_ptr<ActionCall>> actions;

    QCoro::Task<CardStateAnswer> readState(QString conversationId, QStringList messageIds,
                                           AbortSignal signal) override {
        auto call = std::make_shared<StateCall>(StateCall{conversationId, messageIds, {}});
        // Listed before the wait, so the test can find the call while it is suspended. The
        // coroutine shares ownership, so the answer it waits on outlives removal from the list.
        reads << call;
        co_return co_await call->answer.wait(signal);
    }

    QCoro::Task<CardActionAnswer> act(QString conversationId, QString messageId, QJsonObject request,
                                      AbortSignal signal) override {
        auto call = std::make_shared<ActionCall>(ActionCall{conversationId, messageId, request, {}});
        actions << call;
        co_return co_await call->answer.wait(signal);
    }

    // Answered calls stay in the list, so the number still waiting has to be counted from their
    // answers and not from the list's size.
    int openActions() const {
        int open = 0;
        for (const auto &call : actions)
            open += call->answer.isSettled() ? 0 : 1;
        return open;
    }
};

} // namespace plix::test
