// Realtime line: how many frames per second the client parses, acknowledges
// and hands to subscribers, and how long a pushed event takes to reach a
// subscriber through the local service.
#include "core/im/im_outbox_event.h"
#include "core/realtime/app_realtime_client.h"
#include "core/realtime/qt_realtime_socket.h"
#include "core/realtime/realtime_manager.h"
#include "core/realtime/realtime_session.h"
#include "core/time/clock.h"
#include "core/time/manual_clock.h"
#include "support/await.h"
#include "support/devserver_fixture.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonDocument>

#include <benchmark/benchmark.h>

using namespace plix;
using namespace Qt::StringLiterals;

namespace {

// Counts what the client writes and lets the benchmark feed frames.
class CountingSocket final : public RealtimeSocket {
public:
    void open() override {}
    // Counts every write, not just acknowledgements, and drops the text. Returning true reports
    // each one as sent.
    bool send(const QString &) override {
        ++sent;
        return true;
    }
    void close(int, const QString &) override {}
    // The benchmark compares its totals straight after the loop without running an event loop, so
    // it relies on the connected handlers finishing inside this call.
    void feed(const QString &text) { emit messageReceived(text); }
    qint64 sent = 0;
};

// A message event as the service pushes it (about 900 bytes).
QString outboxFrame() {
    const QJsonObject message{{u"messageId"_s, u"m-123456"_s},
                              {u"conversationId"_s, u"c-42"_s},
                              {u"clientMessageId"_s, u"4b1c1f0e-9c8a-4b7e-8d7f-2f0c5e1a9b33"_s},
                              {u"conversationSeq"_s, 1024},
                              {u"senderUserNo"_s, u"u-7"_s},
                              {u"messageType"_s, u"TEXT"_s},
                              {u"displayStatus"_s, u"NORMAL"_s},
                              {u"currentVersion"_s, 1},
                              {u"displayTextPreview"_s, u"See you at the harbour at six, bring the map"_s},
                              {u"displayPayload"_s, QJsonObject{{u"text"_s, u"See you at the harbour at six, bring the map"_s},
                                                                {u"format"_s, u"PLAIN"_s}}},
                              {u"createdAt"_s, u"2026-12-20 21:05:11"_s}};
    // This is the value the subscriber receives. The message sits one level further down, under
    // its own "payload".
    const QJsonObject data{{u"eventId"_s, u"e-99881"_s},
                           {u"aggregateType"_s, u"CONVERSATION"_s},
                           {u"aggregateId"_s, u"c-42"_s},
                           {u"conversationId"_s, u"c-42"_s},
                           {u"eventType"_s, u"MESSAGE_ACCEPTED"_s},
                           {u"eventVersion"_s, 1},
                           {u"occurredAt"_s, u"2026-12-20 21:05:11"_s},
                           {u"payload"_s, QJsonObject{{u"message"_s, message}}}};
    // The outer "payload" names the event that subscribers register for and carries the data
    // beside it.
    const QJsonObject frame{{u"version"_s, 1},
                            {u"type"_s, u"event"_s},
                            {u"msgId"_s, u"srv-81723"_s},
                            {u"ts"_s, 1'766'264'711'000.0},
                            {u"connectionId"_s, u"conn-abc"_s},
                            {u"payload"_s, QJsonObject{{u"event"_s, u"im.outbox"_s}, {u"data"_s, data}}}};
    return QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
}

// Parse, ack and deliver "im.outbox" frames through the manager to one subscriber, which reads the record.
void BM_OutboxFrameParseAckDispatch(benchmark::State &state) {
    // Nothing here advances this clock, so time read from it stands still during the run.
    ManualClock clock;
    CountingSocket *socket = nullptr;
    // Keeps the socket alive while the client uses the raw pointer. It is declared before the
    // manager and so outlives it; a second call to the factory would delete the first socket.
    std::unique_ptr<CountingSocket> owned;
    RealtimeManagerDeps deps;
    deps.clock = &clock;
    deps.createClient = [&](RealtimeClientCallbacks callbacks) {
        RealtimeClientConfig config;
        config.clock = &clock;
        config.wsUrl = [] { return QUrl(u"ws://127.0.0.1/ws"_s); };
        config.getAccessToken = [] { return u"h.eyJzdWIiOiJ1MSJ9.s"_s; };
        config.socketFactory = [&](const QUrl &, const QStringList &) -> RealtimeSocket * {
            owned = std::make_unique<CountingSocket>();
            socket = owned.get();
            return socket;
        };
        config.acknowledgedOnReceipt = {u"im.outbox"_s};
        config.callbacks = std::move(callbacks);
        return createRealtimeClient(std::move(config));
    };
    RealtimeManager manager(std::move(deps));
    qint64 delivered = 0;
    // The subscriber reads the record, as the messaging layer does.
    Subscription subscription = manager.onEvent(u"im.outbox"_s, [&](const QJsonValue &data, const WsEnvelope &) {
        // Parsing the record is part of the timed work, and an event type the reader doesn't know
        // isn't counted.
        if (readImOutboxEvent(data).eventType.known)
            ++delivered;
    });
    // Has to reach the socket factory before it returns, because the next line uses the socket
    // pointer, which is null until then.
    manager.connect();
    socket->feed(u"{\"type\":\"ready\"}"_s);
    // Built once, so serialisation isn't timed. Every frame carries the same msgId and eventId; if
    // repeats were dropped on the way, the delivery check below would fail.
    const QString frame = outboxFrame();
    for (auto _ : state)
        socket->feed(frame);
    // Deliveries must match exactly, while writes may exceed the frames because the socket counts
    // other messages too. With 1,000 frames, 1,000 deliveries and 1,001 writes pass, but 999
    // writes don't.
    if (delivered != state.iterations() || socket->sent < state.iterations())
        state.SkipWithError("frames were lost");
    state.SetItemsProcessed(state.iterations());
    // Counts UTF-8 bytes, as on the wire, rather than the string's UTF-16 units.
    state.SetBytesProcessed(state.iterations() * frame.toUtf8().size());
}
BENCHMARK(BM_OutboxFrameParseAckDispatch);

class FixedTokens final : public RealtimeTokenSource {
public:
    QString accessToken() const override { return token; }
    QString token;
};

// From the service's push to the subscriber, over a real socket to
// plix-devserver; the counter "client_us" is the share from the frame's
// arrival at the socket to the subscriber.
void BM_PushToSubscriberOnLocalService(benchmark::State &state) {
    // Declared first, so the service is still there while the manager and its socket are torn
    // down.
    test::DevServerFixture server;
    if (!server.start()) {
        state.SkipWithError("plix-devserver did not start");
        return;
    }
    const test::SignedInUser user = server.signIn(u"bench@example.test"_s);
    FixedTokens tokens;
    tokens.token = user.accessToken;
    // One monotonic clock stamps the push, the arrival and the delivery, so their differences can
    // be compared directly.
    QElapsedTimer clock;
    clock.start();
    qint64 arrivalNs = 0;
    qint64 deliveredNs = 0;
    RealtimeManagerDeps deps;
    deps.tokens = &tokens;
    deps.createClient = [&](RealtimeClientCallbacks callbacks) {
        AppRealtimeEnvironment environment;
        environment.tokens = &tokens;
        // Replacing "http" with "ws" also turns "https" into "wss", so the scheme keeps its
        // security level.
        environment.wsUrl = [&] { return QUrl(server.origin().toString().replace(u"http"_s, u"ws"_s) + u"/ws"_s); };
        environment.socketFactory = [&](const QUrl &url, const QStringList &protocols) {
            RealtimeSocket *socket = qtRealtimeSocketFactory(SystemClock::instance())(url, protocols);
            // Connected before the client's own handler, so it runs first.
            QObject::connect(socket, &RealtimeSocket::messageReceived, socket,
                             [&] { arrivalNs = clock.nsecsElapsed(); });
            return socket;
        };
        return createAppRealtimeClient(environment, std::move(callbacks));
    };
    RealtimeManager manager(std::move(deps));
    // The stamp is taken after the record is read, so parsing counts towards the latency.
    Subscription subscription = manager.onEvent(u"im.outbox"_s, [&](const QJsonValue &data, const WsEnvelope &) {
        readImOutboxEvent(data);
        deliveredNs = clock.nsecsElapsed();
    });
    manager.connect();
    // The first push waits for a ready line, so connecting isn't part of any measured iteration.
    if (!test::waitUntil([&] { return manager.getStatus() == RealtimeStatus::Ready; }, 5'000)) {
        state.SkipWithError("no realtime connection");
        return;
    }
    const QJsonObject data{{u"eventType"_s, u"MESSAGE_ACCEPTED"_s}, {u"conversationId"_s, u"c-42"_s}};
    qint64 clientNs = 0;
    for (auto _ : state) {
        // Zero means "not delivered yet". Without this reset the wait below would end at once on
        // the previous event's stamp.
        deliveredNs = 0;
        const qint64 start = clock.nsecsElapsed();
        server.push(user.userNo, u"im.outbox"_s, data);
        if (!test::waitUntil([&] { return deliveredNs != 0; }, 5'000)) {
            state.SkipWithError("event not delivered");
            return;
        }
        // Takes the end from the subscriber's stamp, so a delay before waitUntil notices the
        // delivery isn't counted. The library expects seconds: 250,000 ns becomes 0.00025.
        state.SetIterationTime(double(deliveredNs - start) / 1e9);
        // If a push starts at 0, arrives at 180,000 ns and is delivered at 250,000 ns, the
        // iteration is 250 us and the client's share 70 us.
        clientNs += deliveredNs - arrivalNs;
    }
    // The mean per event in microseconds: 14,000,000 ns over 200 iterations gives 70.
    state.counters["client_us"] =
        benchmark::Counter(double(clientNs) / 1e3 / double(state.iterations()));
}
// Manual time makes the library use the values set in the loop instead of its own timer, and the
// fixed count bounds the number of pushes.
BENCHMARK(BM_PushToSubscriberOnLocalService)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace
