/*
 * Builds service answers as JSON and runs the real inbox stores on them, so tests exercise the
 * same parsing and projection as live data would. A test fills a CardSpec, turns it into a card
 * and puts it in the harness's cards; loading the list then fetches them through the HTTP client.
 * The harness looks up its cards, routes, user and pins at the time of use, so a test can change
 * them between calls. Conversation ids derive from the space number, which lets expectations be
 * written without reading them back.
 */
#pragma once

// Island cards, message records and an inbox wired to a fake transport
// through the real HTTP client, for the inbox tests.

#include "core/http/fake_transport.h"
#include "core/http/http_client.h"
#include "core/im/im_api.h"
#include "core/inbox/conversation_cache.h"
#include "core/inbox/conversation_list_store.h"
#include "core/inbox/conversation_warmer.h"
#include "core/inbox/group_list_store.h"
#include "core/storage/memory_key_value_store.h"
#include "core/time/manual_clock.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QSet>
#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>

namespace plix::test {

// 2023-11-14T22:13:20Z is ManualClock's default wall time.
inline QString isoAt(qint64 ms) {
    // UTC with milliseconds gives the form the service uses, such as 2023-11-14T22:13:20.000Z.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// Tests fill this with designated initializers and name just the fields they care about. C++
// requires those names in declaration order, so moving a field here can stop existing tests from
// compiling.
struct CardSpec {
    QString spaceNo;
    qint64 lastMessageMs = 0; // 0: no message
    qint64 unread = 0;
    QString level = QStringLiteral("ALL");
    qint64 settingsVersion = 1;
    qint64 directAiUnread = -1; // < 0: no private AI chat
    // Has an effect only when directAiUnread is 0 or more; otherwise the card gets no private chat
    // to carry it.
    qint64 directAiLastMs = 0;
    bool archived = false;
    qint64 lastSeq = 0;
};

// The prefixes keep the two conversations of one island apart: space "a" has the group "g-a" and
// the private chat "d-a".
inline QString groupIdOf(const QString &spaceNo) {
    return QStringLiteral("g-") + spaceNo;
}
inline QString dmIdOf(const QString &spaceNo) {
    return QStringLiteral("d-") + spaceNo;
}

// Everything the spec does not cover is the same on each card, including createdAt and the user's
// own person, so those values cannot decide an order between cards.
inline QJsonObject islandCard(const CardSpec &spec) {
    QJsonObject group{{QStringLiteral("conversationId"), groupIdOf(spec.spaceNo)},
                      {QStringLiteral("title"), QStringLiteral("Island ") + spec.spaceNo},
                      {QStringLiteral("unreadCount"), spec.unread},
                      {QStringLiteral("lastMessageSeq"), spec.lastSeq},
                      {QStringLiteral("notificationSettings"),
                       QJsonObject{{QStringLiteral("level"), spec.level},
                                   {QStringLiteral("version"), spec.settingsVersion},
                                   {QStringLiteral("canUpdate"), true}}}};
    // Without a message the time and preview are left out altogether, rather than sent as zero or
    // empty text.
    if (spec.lastMessageMs > 0) {
        group.insert(QStringLiteral("lastMessageAt"), isoAt(spec.lastMessageMs));
        group.insert(QStringLiteral("lastMessagePreview"), QStringLiteral("hello from ") + spec.spaceNo);
    }
    QJsonObject card{{QStringLiteral("spaceNo"), spec.spaceNo},
                     {QStringLiteral("status"), QStringLiteral("MATCHED")},
                     {QStringLiteral("createdAt"), isoAt(1'600'000'000'000)},
                     {QStringLiteral("archived"), spec.archived},
                     {QStringLiteral("capabilitiesVersion"), 1},
                     {QStringLiteral("myPerson"),
                      QJsonObject{{QStringLiteral("personNo"), QStringLiteral("p-me")},
                                  {QStringLiteral("nickname"), QStringLiteral("Me")},
                                  {QStringLiteral("avatarId"), QStringLiteral("a-me")},
                                  {QStringLiteral("claimed"), true}}},
                     {QStringLiteral("partners"), QJsonArray()},
                     {QStringLiteral("agent"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Octo")}}},
                     {QStringLiteral("group"), group}};
    // 0 and -1 differ: 0 gives a private chat with nothing unread, -1 gives none. A test that
    // needs only the private chat's time therefore has to set the unread count to 0 too.
    if (spec.directAiUnread >= 0) {
        QJsonObject dm{{QStringLiteral("conversationId"), dmIdOf(spec.spaceNo)},
                       {QStringLiteral("unreadCount"), spec.directAiUnread}};
        if (spec.directAiLastMs > 0)
            dm.insert(QStringLiteral("lastMessageAt"), isoAt(spec.directAiLastMs));
        card.insert(QStringLiteral("directAi"), dm);
    }
    return card;
}

inline QJsonObject textRecord(const QString &conversationId, qint64 seq, qint64 atMs,
                              const QString &text = QStringLiteral("hi")) {
    // The id is built from conversation and seq, for example "d-a-m7", so the same pair gives the
    // same message and different conversations never share one here.
    return {{QStringLiteral("messageId"), conversationId + QStringLiteral("-m") + QString::number(seq)},
            {QStringLiteral("conversationId"), conversationId},
            {QStringLiteral("conversationSeq"), seq},
            {QStringLiteral("messageType"), QStringLiteral("TEXT")},
            {QStringLiteral("currentVersion"), 1},
            {QStringLiteral("displayStatus"), QStringLiteral("NORMAL")},
            {QStringLiteral("displayPayload"), QJsonObject{{QStringLiteral("text"), text}}},
            {QStringLiteral("displayTextPreview"), text},
            {QStringLiteral("serverReceivedAt"), isoAt(atMs)}};
}

inline TransportResponse okData(const QJsonValue &data) {
    // Answers travel inside an envelope with a code, a message and the data. Code 0 marks success
    // in it, next to the HTTP status.
    const QJsonObject envelope{{QStringLiteral("code"), 0}, {QStringLiteral("message"), QString()}, {QStringLiteral("data"), data}};
    return {200, true, QJsonDocument(envelope).toJson(QJsonDocument::Compact)};
}

// The HTTP status and the envelope's code are set separately, so a test can send 503 with code 1.
inline TransportResponse failData(int status, int code) {
    const QJsonObject envelope{{QStringLiteral("code"), code}, {QStringLiteral("message"), QStringLiteral("no")}, {QStringLiteral("data"), QJsonValue()}};
    return {status, false, QJsonDocument(envelope).toJson(QJsonDocument::Compact)};
}

// The inbox stores on a fake service that answers at once from `cards` and
// `routes` (path to answer). With `workPool`, large answers are parsed and
// read in parts on it, as in the application.
class InboxHarness {
public:
    // Declaration order matters. Members are destroyed in reverse, so the warmer goes before the
    // cache it uses, and the stores go before the client, storage, transport and clock beneath
    // them.
    ManualClock clock;
    FakeTransport transport;
    MemoryKeyValueStore storage;
    // Changing this switches the user for the stores at once, since they are given a callback and
    // not the value.
    QString userNo = QStringLiteral("u1");
    QJsonArray cards;
    // Answers whatever is not the card list. While it is empty, such requests get a 404.
    std::function<TransportResponse(const TransportRequest &)> otherRoutes;
    QSet<QString> pinned;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<ImApi> api;
    std::unique_ptr<GroupListStore> groups;
    std::unique_ptr<ConversationListStore> list;
    MemoryConversationCache cache;
    std::unique_ptr<ConversationWarmer> warmer;

    explicit InboxHarness(QThreadPool *workPool = nullptr) {
        // The cards and routes are looked up for each request, so they can be set after
        // construction. A test may also clear this handler to hold answers back and resolve them
        // itself. The lambda keeps the harness's address, so the harness must not be moved.
        transport.respond = [this](const TransportRequest &request) {
            // Only the path is compared, so the host and the query make no difference.
            if (QUrl(request.url).path() == QStringLiteral("/api/spaces"))
                return okData(cards);
            return otherRoutes ? otherRoutes(request) : failData(404, 404);
        };
        HttpClientConfig config;
        config.baseUrl = [] { return QStringLiteral("https://api.test"); };
        config.transport = &transport;
        config.clock = &clock;
        config.getContext = [] { return RequestContext{QStringLiteral("token"), {}}; };
        // Null by default, in which case no pool is given to the client or the group store.
        config.parsePool = workPool;
        // The order of these steps is fixed: the API and the group store need the client, the list
        // needs the group store, and the warmer needs the API's messages.
        http = createHttpClient(std::move(config));
        api = createImApi(*http);
        groups = std::make_unique<GroupListStore>(*http, storage, [this] { return userNo; }, nullptr, workPool);
        // The list gets the group store as a bare pointer, while the harness keeps ownership. No
        // kept list is supplied, so rows come from the service alone.
        list = std::make_unique<ConversationListStore>(ConversationListDeps{
            .groups = groups.get(),
            .clock = &clock,
            .currentUserNo = [this] { return userNo; },
            .isPinned = [this](const QString &id) { return pinned.contains(id); }});
        warmer = std::make_unique<ConversationWarmer>(api->messages, cache);
    }

    // Counts requests by path whatever their query, including those answered with a failure.
    int sentTo(const QString &path) const {
        int count = 0;
        for (const auto &request : transport.sent)
            count += QUrl(request.url).path() == path ? 1 : 0;
        return count;
    }

    // Space numbers in the order the list presents its entries, for comparison with a plain list
    // of names.
    QStringList order() const {
        QStringList out;
        for (const InboxEntry &e : list->entries())
            out.append(e.group.spaceNo);
        return out;
    }
};

} // namespace plix::test
