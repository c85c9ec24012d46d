/*
 * Builds each private-mode request, runs it under a single deadline and turns the JSON answer into
 * a typed value. A call passes through three layers: a lambda sends the request with options made
 * from the caller's scope, withinDeadline() bounds it in time, and a small result coroutine
 * handles what comes back. Reads leave replay after an auth refresh to the HTTP client, while the
 * update and the deletion opt out. Settings are also checked against the user they were asked for.
 */
#include "core/privacy/private_mode_api.h"

#include "core/async/timeout.h"
#include "core/http/http_client.h"
#include "core/privacy/privacy_errors.h"
#include "core/schema/schema.h"
#include "core/text/path_component.h"

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Serves both directions: an answer's "POST" is read as Post, and ownContent() turns Post back
// into "POST" for its query.
constexpr schema::EnumName<SocialContentKind> kContentKindNames[] = {
    {"POST", SocialContentKind::Post},
    {"COMMENT", SocialContentKind::Comment},
};
constexpr int kOwnContentPageSize = 20;

SocialContentItem readSocialContentItem(const QJsonValue &value) {
    schema::Object o(value);
    SocialContentItem item;
    // The upper bound is 2^53 - 1: up to there a double holds each integer exactly, so an id
    // cannot be rounded to its neighbour.
    item.id = o.required("id", schema::integerIn(0, 9007199254740991LL));
    item.kind = o.required("kind", schema::enumeration(kContentKindNames));
    item.title = o.optional("title", schema::string);
    item.content = o.required("content", schema::string);
    item.images = o.required("images", schema::arrayOf(schema::string));
    item.status = o.required("status", schema::string);
    item.createdAt = o.required("createdAt", schema::string);
    return item;
}

RequestOptions scoped(const PrivacyCallScope &scope, AbortSignal signal) {
    RequestOptions options;
    options.isContextCurrent = scope.isCurrent;
    options.signal = std::move(signal);
    // The same 15 seconds as the whole call, so a single request is never given more time than
    // withinDeadline() allows in total.
    options.timeoutMs = kPrivacyRequestTimeoutMs;
    options.shareLatest = scope.shareLatest;
    return options;
}

RequestOptions unreplayed(const PrivacyCallScope &scope, AbortSignal signal) {
    RequestOptions options = scoped(scope, std::move(signal));
    options.skipReplayAfterAuthRefresh = true;
    return options;
}

// The whole call, answer reading included, within the one deadline.
QCoro::Task<QJsonValue> withinDeadline(Clock &clock, std::function<QCoro::Task<QJsonValue>(AbortSignal)> call) {
    try {
        auto task = withTimeout(clock, kPrivacyRequestTimeoutMs, std::move(call));
        co_return co_await std::move(task);
    } catch (const TimeoutError &) {
        // Callers get one error type for the deadline; other failures of the call pass through
        // unchanged.
        throw PrivacyTimeoutError();
    }
}

PrivateModeSettings settingsFor(const QJsonValue &data, const QString &userNo) {
    PrivateModeSettings settings = schema::parse(data, readPrivateModeSettings, "data");
    if (settings.userNo != userNo)
        throw PrivacyAccountMismatchError();
    return settings;
}

// The user number is taken by value because it is needed after the await, when the caller's own
// copy is gone.
QCoro::Task<PrivateModeSettings> settingsResult(QCoro::Task<QJsonValue> call, QString userNo) {
    const QJsonValue data = co_await std::move(call);
    co_return settingsFor(data, userNo);
}

QCoro::Task<IslandPrivacy> islandResult(QCoro::Task<QJsonValue> call) {
    const QJsonValue data = co_await std::move(call);
    co_return schema::parse(data, readIslandPrivacy, "data");
}

QCoro::Task<SocialContentPage> pageResult(QCoro::Task<QJsonValue> call) {
    const QJsonValue data = co_await std::move(call);
    co_return schema::parse(data, readSocialContentPage, "data");
}

QCoro::Task<> noResult(QCoro::Task<QJsonValue> call) {
    co_await std::move(call);
}

// Its methods are plain functions that return a chained task, not coroutines themselves. The
// request lambdas capture `this` to reach the HTTP client, so the object must still exist when
// they run.
class PrivateModeApiImpl final : public PrivateModeApi {
public:
    PrivateModeApiImpl(HttpClient &http, Clock &clock) : http_(http), clock_(clock) {}

    QCoro::Task<PrivateModeSettings> read(PrivacyCallScope scope) override {
        const QString userNo = scope.userNo;
        return settingsResult(withinDeadline(clock_,
                                             [this, scope](AbortSignal signal) {
                                                 return http_.get(u"/api/me/private-mode"_s,
                                                                  scoped(scope, std::move(signal)));
                                             }),
                              userNo);
    }

    QCoro::Task<PrivateModeSettings> update(PrivateModePatch patch, qint64 expectedVersion,
                                            PrivacyCallScope scope) override {
        // Built before the task exists, so an empty patch or a negative version throws straight
        // out of this call and nothing is sent.
        const QJsonObject body = privateModeUpdateBody(patch, expectedVersion);
        const QString userNo = scope.userNo;
        return settingsResult(withinDeadline(clock_,
                                             [this, scope, body](AbortSignal signal) {
                                                 RequestOptions options = unreplayed(scope, std::move(signal));
                                                 options.body = body;
                                                 return http_.put(u"/api/me/private-mode"_s, std::move(options));
                                             }),
                              userNo);
    }

    QCoro::Task<IslandPrivacy> island(QString spaceNo, PrivacyCallScope scope) override {
        const QString path = u"/api/me/private-mode/islands/"_s + encodePathComponent(spaceNo);
        return islandResult(withinDeadline(clock_, [this, scope, path](AbortSignal signal) {
            return http_.get(path, scoped(scope, std::move(signal)));
        }));
    }

    QCoro::Task<SocialContentPage> ownContent(SocialContentKind kind, std::optional<QString> cursor,
                                              PrivacyCallScope scope) override {
        return pageResult(withinDeadline(clock_, [this, scope, kind, cursor](AbortSignal signal) {
            RequestOptions options = scoped(scope, std::move(signal));
            // Without a cursor the value is a JSON null, not an empty string, which keeps the
            // first page apart from an empty cursor.
            options.query = {{u"kind"_s, QString(schema::nameOf(kContentKindNames, kind))},
                             {u"cursor"_s, cursor ? QJsonValue(*cursor) : QJsonValue()},
                             {u"limit"_s, kOwnContentPageSize}};
            return http_.get(u"/api/me/social-content"_s, std::move(options));
        }));
    }

    QCoro::Task<> deleteContent(SocialContentKind kind, qint64 id, PrivacyCallScope scope) override {
        // Posts and comments have separate endpoints; the id is a number, so it needs no encoding,
        // unlike the space number in island().
        const QString path = (kind == SocialContentKind::Post ? u"/api/dock-posts/"_s : u"/api/dock-comments/"_s) +
                             QString::number(id);
        return noResult(withinDeadline(clock_, [this, scope, path](AbortSignal signal) {
            return http_.del(path, unreplayed(scope, std::move(signal)));
        }));
    }

private:
    HttpClient &http_;
    Clock &clock_;
};

} // namespace

SocialContentPage readSocialContentPage(const QJsonValue &value) {
    schema::Object o(value);
    SocialContentPage page;
    page.items = o.required("items", schema::arrayOf(readSocialContentItem));
    // A null here becomes an empty optional, which leaves no cursor to pass on; otherwise the
    // value goes into the next ownContent() call.
    page.nextCursor = o.nullable("nextCursor", schema::string);
    return page;
}

std::unique_ptr<PrivateModeApi> createPrivateModeApi(HttpClient &http, Clock &clock) {
    return std::make_unique<PrivateModeApiImpl>(http, clock);
}

} // namespace plix
