#include "cli/cli_core.h"

#include "cli/tracking_transport.h"
#include "core/env/environment_state.h"
#include "core/env/market_setup.h"
#include "core/session/auth_controller.h"
#include "core/session/session_http_stack.h"
#include "core/storage/key_value_store.h"
#include "core/storage/profile_stores.h"
#include "core/time/clock.h"

#include <QtCore/QThreadPool>

using namespace Qt::StringLiterals;

namespace plix::cli {

namespace {

// How long the tool waits at exit for requests it did not await.
constexpr qint64 kFinishTimeoutMs = 5'000;

} // namespace

// Members in construction order; destroyed in reverse, so every object goes
// before what it uses.
struct CliCore::Parts {
    Clock *clock;
    ProfileStores stores;
    TrackingTransport transport;
    std::unique_ptr<SessionHttpStack> session;
    std::vector<QCoro::Task<>> unawaited;

    Parts(Clock *clockToUse, const QString &profileDir)
        : clock(clockToUse), stores(openProfileStores(profileDir, *clockToUse)) {}
};

CliCore::CliCore(CliCoreOptions options) {
    Clock *clock = options.clock ? options.clock : &SystemClock::instance();
    parts_ = std::make_unique<Parts>(clock, options.profileDir);
    Parts &p = *parts_;

    applyMarket(options.market);
    environmentState().setRuntimeOverride(options.addresses);
    p.session = std::make_unique<SessionHttpStack>(SessionHttpStackDeps{
        .storage = p.stores.storage.get(),
        .secrets = p.stores.secrets.get(),
        .transport = &p.transport,
        .clock = clock,
        .market = options.market,
        // The service refused the session even after a refresh: sign out here too.
        .onUnauthorized =
            [&p] {
                if (p.session && p.session->controller().getSession())
                    p.unawaited.push_back(p.session->controller().signOut());
            },
        .workPool = QThreadPool::globalInstance(),
        .profileDir = options.profileDir,
    });
}

CliCore::~CliCore() = default;

Clock &CliCore::clock() const { return *parts_->clock; }
KeyValueStore &CliCore::storage() const { return *parts_->stores.storage; }
HttpClient &CliCore::http() const { return parts_->session->http(); }
AuthController &CliCore::auth() const { return parts_->session->controller(); }

void CliCore::keep(QCoro::Task<> task) {
    parts_->unawaited.push_back(std::move(task));
}

QCoro::Task<> CliCore::finish() {
    while (!parts_->unawaited.empty()) {
        QCoro::Task<> task = std::move(parts_->unawaited.back());
        parts_->unawaited.pop_back();
        try {
            co_await std::move(task);
        } catch (const std::exception &) {
            // Work kept runs for its side effects; its failure changes nothing now.
        }
    }
    co_await parts_->transport.settled(*parts_->clock, kFinishTimeoutMs);
    // Cache writes nobody waits for resume their coroutines through the event
    // loop; a read queued behind them returns after they did, so none is cut
    // off when the process ends.
    try {
        auto barrier = parts_->stores.storage->get(u"plix-cli.exit"_s);
        co_await std::move(barrier);
    } catch (const std::exception &) {
        // An unreadable database failed the command already.
    }
}

} // namespace plix::cli
