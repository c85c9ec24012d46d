#include "core/http/tls_backend.h"

#include "support/await.h"

#include <QtCore/QSemaphore>
#include <QtCore/QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

// Work that waits for the backend runs once it has loaded, in order, on the
// UI thread; work whose context went first never runs; the load runs once.
TEST(TlsBackend, WorkWaitsForTheLoadAndDiesWithItsContext) {
    QThreadPool pool;
    QSemaphore release;
    std::atomic<int> loads = 0;
    TlsBackend backend([&] {
        ++loads;
        release.acquire();
    });
    backend.loadInBackground(pool);
    backend.loadInBackground(pool);

    QObject context;
    auto gone = std::make_unique<QObject>();
    QStringList ran;
    backend.whenLoaded(&context, [&] { ran << u"first"_s; });
    backend.whenLoaded(gone.get(), [&] { ran << u"gone"_s; });
    backend.whenLoaded(&context, [&] { ran << u"second"_s; });
    gone.reset();
    drainEvents();
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_FALSE(backend.isLoaded());

    release.release();
    ASSERT_TRUE(waitUntil([&] { return backend.isLoaded(); }));
    EXPECT_EQ(ran, (QStringList{u"first"_s, u"second"_s}));

    backend.whenLoaded(&context, [&] { ran << u"late"_s; });
    EXPECT_EQ(ran.last(), u"late"_s);
    drainEvents();
    EXPECT_EQ(ran.size(), 3);
    pool.waitForDone();
    EXPECT_EQ(loads, 1);
}

// Not on demand, waiting work does not start the load: its owner does.
TEST(TlsBackend, NotOnDemandTheOwnerStartsTheLoad) {
    QThreadPool pool;
    std::atomic<int> loads = 0;
    TlsBackend backend([&] { ++loads; });
    backend.setLoadOnDemand(false);
    QObject context;
    bool ran = false;
    backend.whenLoaded(&context, [&] { ran = true; });
    QThreadPool::globalInstance()->waitForDone();
    drainEvents();
    EXPECT_EQ(loads, 0);
    EXPECT_FALSE(ran);

    backend.loadInBackground(pool);
    EXPECT_TRUE(waitUntil([&] { return ran; }));
    EXPECT_EQ(loads, 1);
}
