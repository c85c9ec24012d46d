/*
 * Sends card state reads and card actions over HTTP and turns the replies into typed answers. Both
 * calls validate their input before sending, go through post for the shared timeout, and hand the
 * JSON to a reader. A refusal by code comes back as an answer, whereas a bad request, a misshapen
 * reply or a timeout is thrown as CardRequestError.
 */
#include "core/cards/cards_api.h"

#include "core/cards/card_actions.h"
#include "core/cards/card_wire.h"
#include "core/http/http_client.h"
#include "core/text/path_component.h"

#include <QtCore/QJsonArray>
#include <QtCore/QUuid>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// The codes an action answer may carry. Another code is not taken as a refusal, and the reply must
// then pass as a success or it throws.
const QStringList kActionCodes = {u"not_found"_s, u"not_allowed"_s, u"expired"_s,
                                  u"rate_limited"_s, u"cards_disabled"_s, u"read_only"_s};

// Deferred cards are unfit as answers because their data is null.
bool isFullOrHidden(const QJsonValue &card) {
    const auto read = readAttachedCard(card);
    return read && read->kind != AttachedCardKind::Deferred;
}

// The length test leaves out other spellings QUuid accepts, such as the 38 characters with braces.
// The null UUID is refused too.
bool isUuid(const QString &text) {
    return text.size() == 36 && !QUuid::fromString(text).isNull();
}

QString cardsPath(const QString &conversationId) {
    return u"/api/im/conversations/"_s + encodePathComponent(conversationId) + u"/cards"_s;
}

// The client's deadline, spelled as this API's failure.
QCoro::Task<QJsonValue> post(HttpClient &http, QString path, QJsonObject body, bool noReplay, AbortSignal signal) {
    RequestOptions options;
    options.body = body;
    options.signal = signal;
    options.timeoutMs = kCardRequestTimeoutMs;
    options.skipReplayAfterAuthRefresh = noReplay;
    try {
        // The await has to stay inside the try, or the timeout would reach the caller
        // untranslated. Other errors pass through unchanged.
        co_return co_await http.post(std::move(path), std::move(options));
    } catch (const TimeoutError &) {
        throw CardRequestError(u"Card request timed out"_s);
    }
}

class HttpCardsApi final : public CardsApi {
public:
    explicit HttpCardsApi(HttpClient &http) : http_(http) {}

    QCoro::Task<CardStateAnswer> readState(QString conversationId, QStringList messageIds,
                                           AbortSignal signal) override {
        // An empty QString equals a null one, so the contains test finds any empty id. The throw
        // happens inside the coroutine and reaches the caller when the task is awaited.
        if (conversationId.isEmpty() || messageIds.isEmpty() || messageIds.size() > kCardStateBatch ||
            messageIds.contains(QString()))
            throw CardRequestError(u"Invalid card state request"_s);
        const QJsonObject body{{u"messageIds"_s, QJsonArray::fromStringList(messageIds)}};
        // The false allows a replay after an auth refresh, as a read changes nothing.
        const QJsonValue data =
            co_await post(http_, cardsPath(conversationId) + u"/state"_s, body, false, std::move(signal));
        co_return readCardStateAnswer(data);
    }

    QCoro::Task<CardActionAnswer> act(QString conversationId, QString messageId, QJsonObject request,
                                      AbortSignal signal) override {
        // The opId is taken out of a copy, so the action is checked without it while the request
        // sent below still carries it.
        QJsonObject action = request;
        const QString opId = action.take(u"opId"_s).toString();
        const auto type = checkResolvedCardAction(action);
        if (conversationId.isEmpty() || messageId.isEmpty() || !type || !isServiceCardAction(*type) ||
            !isUuid(opId))
            throw CardRequestError(u"Invalid card action request"_s);
        const QString path = cardsPath(conversationId) + u"/"_s + encodePathComponent(messageId) + u"/actions"_s;
        // The true turns off the replay after an auth refresh, so that one press is not sent
        // twice.
        const QJsonValue data = co_await post(http_, path, request, true, std::move(signal));
        co_return readCardActionAnswer(data);
    }

private:
    HttpClient &http_;
};

} // namespace

CardRequestError::CardRequestError(QString message) : Error(u"CardRequestError"_s, std::move(message)) {}

CardStateAnswer readCardStateAnswer(const QJsonValue &data) {
    const QJsonObject object = data.toObject();
    const QJsonValue code = object.value(u"code"_s);
    // A non-empty code wins over any cards in the same reply, which are then ignored.
    if (code.isString() && !code.toString().isEmpty())
        return CardStateAnswer{code.toString(), {}};
    const QJsonValue cards = object.value(u"cards"_s);
    if (!data.isObject() || !cards.isArray())
        throw CardRequestError(u"Invalid card state response"_s);
    CardStateAnswer answer;
    for (const QJsonValue &item : cards.toArray()) {
        const QJsonObject entry = item.toObject();
        const QJsonValue messageId = entry.value(u"messageId"_s);
        const QJsonValue card = entry.value(u"attachedCard"_s);
        // An unfit entry is skipped without failing the batch. The answer can therefore be shorter
        // than the request, and callers must match by messageId, not by position.
        if (!messageId.isString() || messageId.toString().isEmpty() || !isFullOrHidden(card))
            continue;
        answer.cards.append({messageId.toString(), card.toObject()});
    }
    return answer;
}

CardActionAnswer readCardActionAnswer(const QJsonValue &data) {
    const QJsonObject object = data.toObject();
    const QJsonValue code = object.value(u"code"_s);
    if (code.isString() && kActionCodes.contains(code.toString()))
        return CardActionAnswer{code.toString(), {}};
    const QJsonValue card = object.value(u"attachedCard"_s);
    // Only a JSON true counts as success; 1 or "true" throws. A known code has returned before
    // this, whatever ok says.
    if (object.value(u"ok"_s) != QJsonValue(true) || !isFullOrHidden(card))
        throw CardRequestError(u"Invalid card action response"_s);
    return CardActionAnswer{std::nullopt, card.toObject()};
}

std::unique_ptr<CardsApi> createCardsApi(HttpClient &http) {
    return std::make_unique<HttpCardsApi>(http);
}

} // namespace plix
