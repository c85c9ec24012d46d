/*
 * Lets a test drive a MessageSender from queueing to answer with no network. A request that
 * reaches the fake transport is parsed into a SentRequest, logged, offered to the fault hook and,
 * if the hook declines, stored and answered with records. The hooks are read at the moment of use,
 * so a test may set or change them midway. The uploader and keptMedia pointers are copied into the
 * sender's dependencies instead, so set them first and then call makeSender again.
 */
#pragma once

// A send path on a fake service: the real HTTP client with the message-send
// time-out over a fake transport that stores texts once per client message
// id, as the service does, on the manual clock.

#include "core/http/fake_transport.h"
#include "core/http/http_client.h"
#include "core/http/message_send_http_client.h"
#include "core/im/im_message_actions_api.h"
#include "core/sending/message_sender.h"
#include "core/sending/send_context.h"
#include "core/storage/memory_key_value_store.h"
#include "core/time/manual_clock.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

namespace plix::test {

// Goes to the message-send client; a constant yes keeps changes of activity out of these tests.
class AlwaysActive final : public AppActivity {
public:
    bool isActive() const override { return true; }
};

class FakeSendContext final : public SendContextSource {
public:
    QString participantId = QStringLiteral("p-me");
    QString endpointId = QStringLiteral("e1");
    int rejectedEndpoints = 0;

    // Ignores the conversation and the signal, and reads the two fields when called, so a test can
    // change them between sends.
    QCoro::Task<SendContext> contextFor(QString, AbortSignal) override {
        co_return SendContext{participantId, endpointId};
    }
    std::optional<QString> knownParticipant(const QString &) const override { return participantId; }
    // Counts the call but leaves endpointId alone, so the next context carries the same endpoint
    // unless the test sets another.
    void endpointRejected() override { ++rejectedEndpoints; }
    void reset() override {}
};

// What one request asked for.
struct SentRequest {
    QString path; // "send" or "sendBatch"
    QList<QJsonObject> messages;
    // A message without payload text adds an empty string, so positions still match those in
    // messages.
    QStringList texts() const {
        QStringList out;
        for (const QJsonObject &m : messages)
            out << m.value(QStringLiteral("payload")).toObject().value(QStringLiteral("text")).toString();
        return out;
    }
    QStringList ids() const {
        QStringList out;
        for (const QJsonObject &m : messages)
            out << m.value(QStringLiteral("clientMessageId")).toString();
        return out;
    }
};

class SendingHarness {
public:
    ManualClock clock;
    FakeTransport transport;
    AlwaysActive activity;
    MemoryKeyValueStore storage;
    FakeSendContext context;
    QStringList toasts;
    QList<QJsonObject> acceptedRecords;
    int islandRefreshes = 0;
    // Stored messages as the service keeps them: (conversation, client id).
    QList<QPair<QString, QString>> stored;
    // Filled by answer before the fault hook runs, so faulted requests are in it too. A held
    // request is not, because answer never sees it.
    QList<SentRequest> requests;
    // Answers a request instead of the service (an error envelope, say).
    std::function<std::optional<TransportResponse>(const SentRequest &)> fault;
    // The island's send check; unset: everything allowed.
    std::function<bool(const QString &, const IslandSendContent &)> allowed;
    // Reorders or trims a batch answer before it goes back.
    std::function<QJsonArray(QJsonArray)> shapeBatchAnswer;

    // Media sends that upload their own files; unset: none.
    AttachmentUploader *uploader = nullptr;
    KeptMediaFiles *keptMedia = nullptr;

    // The order of these four matters. Members are destroyed in reverse, so the sender goes before
    // the api it points to, the api before the client it was given, and all of them before the
    // clock, transport and storage above.
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<HttpClient> sendHttp;
    std::unique_ptr<ImMessageActionsApi> api;
    std::unique_ptr<MessageSender> sender;

    SendingHarness() {
        transport.respond = [this](const TransportRequest &request) { return answer(request); };
        HttpClientConfig config;
        config.baseUrl = [] { return QStringLiteral("https://api.test"); };
        config.transport = &transport;
        config.clock = &clock;
        config.getContext = [] { return RequestContext{QStringLiteral("token"), {}}; };
        http = createHttpClient(std::move(config));
        sendHttp = createMessageSendHttpClient(*http, clock, activity);
        api = std::make_unique<ImMessageActionsApi>(*sendHttp);
        makeSender();
    }

    // A new sender over the same store: the next start of the client.
    void makeSender() {
        // Destroys the old sender before the new one is built. Assigning alone would build the new
        // one first, and two senders would briefly share one store.
        sender.reset();
        sender = std::make_unique<MessageSender>(MessageSenderDeps{
            .clock = &clock,
            .api = api.get(),
            .context = &context,
            .storage = &storage,
            .market = Market::Overseas,
            .allowed = [this](const QString &conversationId,
                              const IslandSendContent &content) { return !allowed || allowed(conversationId, content); },
            .toast = [this](const QString &key) { toasts << key; },
            .accepted =
                [this](const QString &, const QList<ImMessage> &records) {
                    // Keeps just the two ids; a record without a client id is logged with an empty
                    // string.
                    for (const ImMessage &r : records)
                        acceptedRecords << QJsonObject{{QStringLiteral("messageId"), r.messageId},
                                                       {QStringLiteral("clientMessageId"), r.clientMessageId.value_or(QString())}};
                },
            .refreshIslands = [this] { ++islandRefreshes; },
            .idleWindowMs = kOutboxIdleWindowMs,
            .uploader = uploader,
            .keptMedia = keptMedia,
        });
    }

    // Holds every request until the test answers it (transport.pending).
    void hold() { transport.respond = nullptr; }
    // Puts the answering function back for later requests. It does not go through those already
    // held, which the test still has to answer.
    void release() {
        transport.respond = [this](const TransportRequest &request) { return answer(request); };
    }

    static TransportResponse envelope(const QJsonValue &data) {
        const QJsonObject body{{QStringLiteral("code"), 0}, {QStringLiteral("message"), QString()}, {QStringLiteral("data"), data}};
        return {200, true, QJsonDocument(body).toJson(QJsonDocument::Compact)};
    }
    // The HTTP status and the envelope code are separate, so a test can make them differ. The data
    // is JSON null.
    static TransportResponse error(int status, int code, const QString &message = QStringLiteral("no")) {
        const QJsonObject body{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}, {QStringLiteral("data"), QJsonValue()}};
        return {status, false, QJsonDocument(body).toJson(QJsonDocument::Compact)};
    }

    static SentRequest readRequest(const TransportRequest &request) {
        SentRequest sent;
        const QString path = QUrl(request.url).path();
        // Takes the last path segment, so the host and leading folders don't matter to the tests.
        sent.path = path.section(u'/', -1);
        // A missing or unreadable body becomes an empty object: a batch then has no messages, a
        // single send one empty message.
        const QJsonObject body = QJsonDocument::fromJson(request.body.value_or(QByteArray())).object();
        if (sent.path == u"sendBatch") {
            for (const QJsonValue &m : body.value(QStringLiteral("messages")).toArray())
                sent.messages << m.toObject();
        } else {
            sent.messages << body;
        }
        return sent;
    }

    // The service's record for a message, stored once per client message id.
    QJsonObject store(const QJsonObject &m) {
        // The conversation is part of the key, so the same client id in another conversation
        // counts as a new message.
        const QPair<QString, QString> key{m.value(QStringLiteral("conversationId")).toString(),
                                          m.value(QStringLiteral("clientMessageId")).toString()};
        qsizetype at = stored.indexOf(key);
        const bool repeated = at >= 0;
        if (!repeated) {
            stored << key;
            at = stored.size() - 1;
        }
        // The id and sequence come from the position in stored. The third distinct message has at
        // = 2 and becomes m3 with sequence 3; a repeat of the first gets m1 and sequence 1 again.
        // The count runs across conversations, and the payload is taken from the current request
        // even for a repeat.
        QJsonObject record{{QStringLiteral("messageId"), QStringLiteral("m%1").arg(at + 1)},
                           {QStringLiteral("clientMessageId"), key.second},
                           {QStringLiteral("conversationId"), key.first},
                           {QStringLiteral("conversationSeq"), at + 1},
                           {QStringLiteral("senderParticipantId"), m.value(QStringLiteral("senderParticipantId"))},
                           {QStringLiteral("messageType"), m.value(QStringLiteral("messageType"))},
                           {QStringLiteral("displayStatus"), QStringLiteral("NORMAL")},
                           {QStringLiteral("displayPayload"), m.value(QStringLiteral("payload"))},
                           {QStringLiteral("serverReceivedAt"), QStringLiteral("2023-11-14T22:13:20.000Z")}};
        if (repeated)
            record.insert(QStringLiteral("deduplicated"), true);
        return record;
    }

    TransportResponse answer(const TransportRequest &request) {
        SentRequest sent = readRequest(request);
        requests << sent;
        // A faulted request stores nothing. To act out a message that was kept but whose answer
        // was lost, the hook has to call store itself.
        if (fault) {
            if (auto response = fault(sent))
                return *response;
        }
        if (sent.path == u"send")
            return envelope(store(sent.messages.first()));
        QJsonArray records;
        for (const QJsonObject &m : sent.messages)
            records.append(store(m));
        // Shaping comes after storing. If three messages are sent and the hook trims the last, all
        // three are still stored, and a resend of the last is answered as deduplicated.
        return envelope(shapeBatchAnswer ? shapeBatchAnswer(records) : records);
    }

    // Runs the event loop until the queued work has settled.
    void settle() {
        // Handling one event may post another, hence the repeated passes. The manual clock is not
        // moved here, so work waiting for a later time stays waiting.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    QList<PendingMessage> pending(const QString &conversationId = QStringLiteral("c1")) const {
        return sender->pending(conversationId);
    }
    // In order of first arrival; a resend within the same conversation adds no second entry.
    QStringList storedIds() const {
        QStringList out;
        for (const auto &entry : stored)
            out << entry.second;
        return out;
    }
};

} // namespace plix::test
