#pragma once

#include "core/async/abort_signal.h"
#include "core/errors/error.h"

#include <QCoro/QCoroTask>
#include <QtCore/QJsonObject>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

namespace plix {

class HttpClient;

inline constexpr qint64 kCardRequestTimeoutMs = 15'000;
inline constexpr int kCardStateBatch = 20;

// A card request refused before sending, an answer that does not fit, or a
// request that ran past its time ("Card request timed out").
class CardRequestError : public Error {
public:
    explicit CardRequestError(QString message);
};

struct CardStateItem {
    QString messageId;
    QJsonObject attachedCard; // full or hidden
};

struct CardStateAnswer {
    std::optional<QString> code; // set: card state is off for the conversation
    QList<CardStateItem> cards;
};

struct CardActionAnswer {
    std::optional<QString> code; // "not_found", "not_allowed", "expired", "rate_limited", "cards_disabled", "read_only"
    QJsonObject attachedCard;
};

class CardsApi {
public:
    virtual ~CardsApi() = default;
    // 1 to 20 message ids.
    virtual QCoro::Task<CardStateAnswer> readState(QString conversationId, QStringList messageIds,
                                                   AbortSignal signal) = 0;
    // `request` is a resolved service action with its opId; never replayed
    // after a token refresh.
    virtual QCoro::Task<CardActionAnswer> act(QString conversationId, QString messageId, QJsonObject request,
                                              AbortSignal signal) = 0;
};

// `http` must outlive the API and its requests.
std::unique_ptr<CardsApi> createCardsApi(HttpClient &http);

// The readers of the two answers, for the API and its tests.
CardStateAnswer readCardStateAnswer(const QJsonValue &data);
CardActionAnswer readCardActionAnswer(const QJsonValue &data);

} // namespace plix
