// GET /api/spaces against a local service seeded with `--seed scale:1000`
// (1,000 two-person islands of Ava besides the demo), as one request at a
// time and as four at once, each iteration timed from the first request sent
// to the last answer read.
#include "support/await.h"
#include "support/devserver_fixture.h"

#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// One service for every benchmark of the run: seeding takes seconds.
struct ScaleService {
    plix::test::DevServerFixture server{{.extraArguments = {u"--seed"_s, u"scale:1000"_s}}};
    QString token;
    bool ready = false;

    ScaleService() {
        ready = server.start();
        if (ready)
            token = server.signIn(u"ava@plix.test"_s).accessToken;
        ready = ready && !token.isEmpty();
    }

    static ScaleService &instance() {
        static ScaleService service;
        return service;
    }
};

void BM_SpacesScale1000(benchmark::State &state) {
    ScaleService &service = ScaleService::instance();
    if (!service.ready) {
        state.SkipWithError("the local service did not start");
        return;
    }
    const int concurrent = int(state.range(0));
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(service.server.origin().toString() + u"/api/spaces"_s));
    request.setRawHeader("Authorization", "Bearer " + service.token.toLatin1());
    qint64 bytes = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<QNetworkReply>> replies;
        for (int i = 0; i < concurrent; ++i)
            replies.emplace_back(network.get(request));
        const bool answered = plix::test::waitUntil([&] {
            return std::all_of(replies.begin(), replies.end(), [](const auto &reply) { return reply->isFinished(); });
        });
        if (!answered || replies.front()->error() != QNetworkReply::NoError) {
            state.SkipWithError("GET /api/spaces failed");
            return;
        }
        bytes = replies.front()->readAll().size();
    }
    state.counters["answerBytes"] = double(bytes);
}
BENCHMARK(BM_SpacesScale1000)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
