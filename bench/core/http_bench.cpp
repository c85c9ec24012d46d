// The HTTP client: its own cost per request (an in-process transport that
// answers at once), a GET round trip to a local plix-devserver for scale, and
// unwrapping plus validating a 1,000-island answer.
#include "core/env/base_query.h"
#include "core/env/base_response_schema.h"
#include "core/http/app_http_client.h"
#include "core/http/qt_network_transport.h"
#include "core/schema/example_island_card.h"
#include "core/time/clock.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// Sizes the answer and also the item count reported, so the islands-per-second figure stays right
// when this changes.
constexpr int kIslands = 1000;

// Drives a task to its end from plain synchronous code. The inner coroutine awaits it, keeps
// either the value or the exception, and then quits the local loop, which lets network events be
// handled while the caller waits.
QJsonValue runToEnd(QCoro::Task<QJsonValue> task) {
    QEventLoop loop;
    QJsonValue result;
    std::exception_ptr failure;
    auto waiter = [&]() -> QCoro::Task<> {
        try {
            result = co_await std::move(task);
        } catch (...) {
            // Held rather than left to escape, so that loop.quit() is reached on failure too; the
            // caller gets the exception once the loop has ended.
            failure = std::current_exception();
        }
        loop.quit();
    }();
    // A task that never suspends has already called quit() by now. A quit before exec() has no
    // effect, so entering the loop then would wait forever.
    if (!waiter.isReady())
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

// The token is read at call time, so a benchmark can set it after the client is built; left alone
// it is empty. A refresh finishes at once and changes nothing.
class FixedSession final : public plix::HttpSession {
public:
    QString token;
    QString accessToken() const override { return token; }
    QString userNo() const override { return u"u1"_s; }
    QCoro::Task<> refreshSession() override { co_return; }
};

// Answers every request at once with a small island list.
class InstantTransport final : public plix::HttpTransport {
public:
    QByteArray answer = R"({"code":0,"message":"","data":{"items":[{"spaceNo":"s1","conversationId":"c1",)"
                        R"("collaborationGroup":{"groupNo":"G1","membershipGeneration":1,"runtimeGeneration":1}}]}})";
    // Never suspends and ignores the request, so no network wait enters the measured time.
    QCoro::Task<plix::TransportResponse> send(plix::TransportRequest) override { co_return {200, true, answer}; }
};

// Owns what the client points to. The client is declared last and so destroyed first, while its
// session, groups, error handler and analytics still exist. Those pointers lead into this object,
// so it must stay where it was built, and the transport must outlive it.
struct AppClient {
    FixedSession session;
    plix::GroupRequestContext groupContext;
    plix::AccountGroupContext groups;
    plix::AuthErrorHandler authErrors;
    plix::NullAnalyticsSink analytics;
    std::unique_ptr<plix::HttpClient> client;

    AppClient(plix::HttpTransport &transport, QString origin)
        : groups(groupContext, [origin] { return origin; }, session) {
        client = plix::createAppHttpClient({.transport = &transport,
                                            .session = &session,
                                            .groups = &groups,
                                            .authErrorHandler = &authErrors,
                                            .analytics = &analytics,
                                            .clock = &plix::SystemClock::instance(),
                                            .apiBaseUrl = [origin] { return origin; },
                                            .baseQuery = [] { return plix::getBaseQuery(plix::Market::Overseas); }});
    }
};

void BM_ClientOverheadPerRequest(benchmark::State &state) {
    InstantTransport transport;
    AppClient app(transport, u"https://api.example.test"_s);
    app.session.token = u"aaaa.bbbb.cccc"_s;
    // Each pass also pays for building the path and body and for the event loop object in
    // runToEnd.
    for (auto _ : state)
        benchmark::DoNotOptimize(runToEnd(app.client->post(u"/api/spaces/s1/read"_s, {.body = QJsonObject{}})));
}
BENCHMARK(BM_ClientOverheadPerRequest)->Unit(benchmark::kMicrosecond);

// A plix-devserver next to this build, started once for the benchmark.
class LocalService {
public:
    // Leaves origin() empty when the program can't be run, exits early or never announces itself;
    // callers test for that instead of catching an error. PLIX_DEVSERVER takes precedence over the
    // path beside the build.
    LocalService() {
        QString program = qEnvironmentVariable("PLIX_DEVSERVER");
        if (program.isEmpty())
            program = QCoreApplication::applicationDirPath() + u"/../../devserver/plix-devserver"_s;
        if (!QFileInfo(program).isExecutable())
            return;
        // Port 0 lets the system pick a free port, so the real address has to be read from the
        // output.
        process_.start(program, {u"--listen"_s, u"127.0.0.1:0"_s, u"--data"_s, data_.path()});
        // Gives up after 100 waits of up to 100 ms, about ten seconds, or as soon as the process
        // ends. A wait without output yields an empty line and the loop goes on.
        for (int i = 0; i < 100 && origin_.isEmpty() && process_.state() != QProcess::NotRunning; ++i) {
            process_.waitForReadyRead(100);
            const QByteArray line = process_.readLine().trimmed();
            if (line.startsWith("listening "))
                origin_ = QString::fromUtf8(line.mid(10));
        }
    }
    ~LocalService() {
        process_.kill();
        process_.waitForFinished(2000);
    }
    const QString &origin() const { return origin_; }

private:
    // Declared before the process so that its folder is removed only after the process object is
    // gone.
    QTemporaryDir data_;
    QProcess process_;
    QString origin_;
};

void BM_GetRoundTripLocalService(benchmark::State &state) {
    LocalService service;
    if (service.origin().isEmpty()) {
        state.SkipWithError("plix-devserver not found (set PLIX_DEVSERVER)");
        return;
    }
    plix::QtNetworkTransport transport;
    AppClient app(transport, service.origin());
    try {
        runToEnd(app.client->get(u"/api/launch"_s)); // connection set up outside the loop
    } catch (const std::exception &error) {
        state.SkipWithError(error.what());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(runToEnd(app.client->get(u"/api/launch"_s)));
}
BENCHMARK(BM_GetRoundTripLocalService)->Unit(benchmark::kMicrosecond);

QByteArray islandAnswer() {
    QJsonArray islands;
    for (int i = 0; i < kIslands; ++i)
        islands.append(plix::example::islandCardJson(i));
    return QJsonDocument(QJsonObject{{u"code"_s, 0}, {u"message"_s, u""_s}, {u"data"_s, islands}})
        .toJson(QJsonDocument::Compact);
}

// The body and the reader are built once; JSON parsing, unwrapping and validation are repeated and
// timed together.
void BM_UnwrapAndValidate1000Islands(benchmark::State &state) {
    const QByteArray body = islandAnswer();
    auto read = plix::baseResponseSchema(plix::schema::arrayOf(plix::example::readIslandCard));
    for (auto _ : state)
        benchmark::DoNotOptimize(read(plix::parseJsonBody(body)));
    state.SetItemsProcessed(state.iterations() * kIslands);
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_UnwrapAndValidate1000Islands)->Unit(benchmark::kMillisecond);

} // namespace
