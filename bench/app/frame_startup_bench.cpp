// Cold start of plix to the first frame of the signed-in tab frame (the
// session and the launch configuration already cached in the profile),
// against the floor program's first frame, in the same run. Goal: within
// 1.3x the floor.
#include "core/launch/launch_store.h"
#include "core/session/session_store.h"
#include "core/storage/file_secret_store.h"
#include "core/storage/sqlite_key_value_store.h"
#include "support/await.h"
#include "support/devserver_fixture.h"
#include "support/process_start.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A profile as a previous run leaves it: the signed-in session and the
// launch configuration of that user.
bool prepareProfile(plix::test::DevServerFixture &server, const QString &dir) {
    // One code per address a minute: move the service's clock past it.
    server.advanceClock(61'000);
    const auto user = server.signIn(u"ava@plix.test"_s);
    const auto launch = server.get(u"/api/launch?appVersion=bench"_s, user.accessToken);
    if (user.userNo.isEmpty() || launch.code() != 0)
        return false;
    plix::SqliteKeyValueStore storage(dir);
    plix::FileSecretStore secrets(dir);
    const QString origin = server.origin().toString(QUrl::StripTrailingSlash);
    auto sessions = plix::createSessionStore(storage, secrets, [origin] { return origin; });
    plix::AuthSession session{.userNo = user.userNo, .accessToken = user.accessToken, .refreshToken = user.refreshToken};
    // The island cards a previous run kept with the session.
    const QJsonValue spaces = server.get(u"/api/spaces"_s, user.accessToken).data();
    const QJsonArray cards = spaces.isArray() ? spaces.toArray() : spaces.toObject().value(u"items"_s).toArray();
    for (const QJsonValue &card : cards)
        session.spaces.append(card.toObject());
    plix::test::await(sessions->save(session));
    const QString config = QString::fromUtf8(QJsonDocument(launch.data().toObject()).toJson(QJsonDocument::Compact));
    plix::test::await(storage.set(plix::LaunchStore::cacheKey(user.userNo), config));
    return true;
}

void BM_SignedInFrameAgainstFloor(benchmark::State &state) {
    plix::test::DevServerFixture server{{.seedDemo = true}};
    if (!server.start()) {
        state.SkipWithError("the local service did not start");
        return;
    }
    std::vector<double> floorMs, frameMs;
    for (auto _ : state) {
        QTemporaryDir profile;
        if (!prepareProfile(server, profile.path())) {
            state.SkipWithError("could not sign in to the local service");
            return;
        }
        const auto f = plix::bench::StartedProcess().startAndWaitFor(QStringLiteral(FLOOR_BINARY), {}, "first frame");
        const auto p = plix::bench::StartedProcess().startAndWaitFor(QStringLiteral(PLIX_BINARY),
                              {u"--profile"_s, profile.path(), u"--api-origin"_s,
                               server.origin().toString(QUrl::StripTrailingSlash), u"--ws-url"_s,
                               u"ws://127.0.0.1:%1/ws"_s.arg(server.port())},
                              "tab frame shown");
        if (!f || !p) {
            state.SkipWithError("a program did not show its frame");
            return;
        }
        floorMs.push_back(*f);
        frameMs.push_back(*p);
    }
    state.counters["floor_frame_ms"] = plix::bench::median(floorMs);
    state.counters["tab_frame_ms"] = plix::bench::median(frameMs);
    state.counters["frame_ratio"] = plix::bench::median(frameMs) / plix::bench::median(floorMs);
}
BENCHMARK(BM_SignedInFrameAgainstFloor)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
