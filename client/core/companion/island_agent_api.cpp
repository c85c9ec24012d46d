/*
 * Sends a space's agent settings to the service over HTTP and reads the replies into typed values.
 * Each method builds its path with spacePath and its request with options, starts the call, then
 * awaits it. Where a reply carries a result, schema::parse runs one of the readers over it, under
 * the name "data". The object keeps nothing between calls but the borrowed HttpClient.
 */
#include "core/companion/island_agent_api.h"

#include "core/http/http_client.h"
#include "core/schema/schema.h"
#include "core/text/path_component.h"

#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

constexpr qint64 kRequestTimeoutMs = 15'000;

AgentPersonaOption readOption(const QJsonValue &value) {
    schema::Object o(value);
    return {.code = o.required("code", schema::nonEmptyString), .label = o.required("label", schema::nonEmptyString)};
}

QString readConversationId(const QJsonValue &value) {
    schema::Object o(value);
    return o.required("conversationId", schema::nonEmptyId);
}

// Only spaceNo is encoded; rest is appended untouched, so it must be a ready path starting with a
// slash. Space "12" with "/agent" gives "/api/spaces/12/agent".
QString spacePath(const QString &spaceNo, QStringView rest) {
    return u"/api/spaces/"_s + encodePathComponent(spaceNo) + rest.toString();
}

RequestOptions options(AbortSignal signal, std::optional<QJsonValue> body = std::nullopt,
                       std::optional<QString> idempotencyKey = std::nullopt) {
    RequestOptions out;
    out.signal = std::move(signal);
    out.body = std::move(body);
    out.timeoutMs = kRequestTimeoutMs;
    // A request with a key carries it as a header. One with a body but no key is marked to skip
    // the replay after an auth refresh, since no key would tie the repeat to the first try. A
    // request with neither, such as listPersonas, gets neither setting.
    if (idempotencyKey)
        out.headers.set("Idempotency-Key", idempotencyKey->toUtf8());
    else if (out.body)
        out.skipReplayAfterAuthRefresh = true;
    return out;
}

class HttpIslandAgentApi final : public IslandAgentApi {
public:
    explicit HttpIslandAgentApi(HttpClient &http) : http_(http) {}

    QCoro::Task<> updateReplyMode(QString spaceNo, QString replyMode, std::optional<QString> idempotencyKey,
                                  AbortSignal signal) override {
        auto call = http_.put(spacePath(spaceNo, u"/agent/reply-mode"),
                              options(std::move(signal), QJsonObject{{u"replyMode"_s, replyMode}}, idempotencyKey));
        co_await std::move(call);
    }

    QCoro::Task<AgentPersonaList> listPersonas(QString spaceNo, AbortSignal signal) override {
        auto call = http_.get(spacePath(spaceNo, u"/agent/personas"), options(std::move(signal)));
        const QJsonValue data = co_await std::move(call);
        co_return schema::parse(data, readAgentPersonaList, "data");
    }

    QCoro::Task<AgentPersonaUpdate> updatePersona(QString spaceNo, QString conversationId, QString persona,
                                                  std::optional<QString> idempotencyKey,
                                                  AbortSignal signal) override {
        auto call = http_.put(
            spacePath(spaceNo, u"/agent/persona"),
            options(std::move(signal), QJsonObject{{u"conversationId"_s, conversationId}, {u"persona"_s, persona}},
                    idempotencyKey));
        const QJsonValue data = co_await std::move(call);
        co_return schema::parse(data, readAgentPersonaUpdate, "data");
    }

    QCoro::Task<> updateProfile(QString spaceNo, QString name, std::optional<QString> avatar,
                                AbortSignal signal) override {
        // A missing avatar is sent as an explicit JSON null, so the field is present in every
        // request.
        const QJsonObject body{{u"name"_s, name}, {u"avatar"_s, avatar ? QJsonValue(*avatar) : QJsonValue()}};
        auto call = http_.put(spacePath(spaceNo, u"/agent"), options(std::move(signal), body));
        co_await std::move(call);
    }

    QCoro::Task<QString> createDirectAi(QString spaceNo, AbortSignal signal) override {
        // The empty object still counts as a body, so options marks this keyless POST to skip the
        // replay.
        auto call = http_.post(spacePath(spaceNo, u"/direct-ai"), options(std::move(signal), QJsonObject()));
        const QJsonValue data = co_await std::move(call);
        co_return schema::parse(data, readConversationId, "data");
    }

private:
    // Borrowed: the client must outlive this object.
    HttpClient &http_;
};

} // namespace

AgentPersonaList readAgentPersonaList(const QJsonValue &data) {
    schema::Object o(data);
    // The current option is read on its own and not checked against the list, so callers can't
    // assume it is in there.
    return {.current = o.required("current", readOption), .options = o.required("options", schema::arrayOf(readOption))};
}

AgentPersonaUpdate readAgentPersonaUpdate(const QJsonValue &data) {
    schema::Object o(data);
    // A missing or null flag reads as false.
    return {.current = o.required("current", readOption),
            .changed = o.nullish("changed", schema::boolean).toOptional().value_or(false)};
}

std::unique_ptr<IslandAgentApi> createIslandAgentApi(HttpClient &http) {
    return std::make_unique<HttpIslandAgentApi>(http);
}

} // namespace plix
