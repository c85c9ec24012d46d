/*
 * Checks the client that wraps another one and lets callers share reads. Calls that set
 * shareLatest join a running read of the same request or take its kept answer while that is fresh;
 * other calls always go to the transport. Requests pass from the sharing client through a plain
 * HttpClient to the fake transport, so the length of transport.pending tells whether a call was
 * shared. Each test resolves the replies itself and thereby chooses their order.
 */
#include "core/http/shared_reads.h"

#include "core/time/manual_clock.h"
#include "fake_transport.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

using test::FakeTransport;

class SharedReadsTest : public ::testing::Test {
protected:
    FakeTransport transport;
    ManualClock clock;
    // Read through the scope callback, so assigning it switches the account under a living client.
    QString account = u"https://api.test|u1"_s;
    // Declared before client, which is built on a reference to it and so has to be destroyed
    // first.
    std::unique_ptr<HttpClient> inner = createHttpClient({.baseUrl = [] { return u"https://api.test"_s; },
                                                          .transport = &transport,
                                                          .getContext = [] { return RequestContext{}; },
                                                          .clock = &clock});
    std::unique_ptr<HttpClient> client =
        createSharedReadHttpClient(*inner, {.clock = &clock, .scope = [this] { return account; }, .freshMs = 3000});

    QCoro::Task<QJsonValue> latest(QString path = u"/api/spaces"_s, AbortSignal signal = {}) {
        RequestOptions options;
        // Sharing is opt-in: a get without this flag starts a read of its own.
        options.shareLatest = true;
        options.signal = std::move(signal);
        return client->get(std::move(path), std::move(options));
    }

    // The index counts every request of the test, since answered ones stay in the list.
    void answer(int index, const char *data) {
        transport.pending[index]->reply.resolve(FakeTransport::ok(data));
    }
};

TEST_F(SharedReadsTest, SharersJoinTheRunningReadAndTakeItsAnswerWhileFresh) {
    auto first = latest();
    auto second = latest();
    ASSERT_EQ(transport.pending.size(), 1);
    answer(0, "1");
    EXPECT_EQ(test::await(std::move(first)), QJsonValue(1));
    EXPECT_EQ(test::await(std::move(second)), QJsonValue(1));

    // The window includes its end: at an age of exactly 3000 ms the answer is still served, and
    // one more millisecond makes it stale.
    clock.advance(3000);
    EXPECT_EQ(test::await(latest()), QJsonValue(1));
    EXPECT_EQ(transport.pending.size(), 1);

    // Older than the window: a read of its own.
    clock.advance(1);
    auto late = latest();
    ASSERT_EQ(transport.pending.size(), 2);
    answer(1, "2");
    EXPECT_EQ(test::await(std::move(late)), QJsonValue(2));
}

TEST_F(SharedReadsTest, ACallerThatNeedsANewerReadNeverShares) {
    auto shared = latest();
    auto own = client->get(u"/api/spaces"_s);
    ASSERT_EQ(transport.pending.size(), 2);
    // Answers the later read first. The older read's "1" then arrives last and must not overwrite
    // the kept "2", though its own caller still receives it.
    answer(1, "2");
    answer(0, "1");
    EXPECT_EQ(test::await(std::move(own)), QJsonValue(2));
    EXPECT_EQ(test::await(std::move(shared)), QJsonValue(1));
    // What is kept is the answer of the read that started last.
    EXPECT_EQ(test::await(latest()), QJsonValue(2));
    EXPECT_EQ(transport.pending.size(), 2);
}

TEST_F(SharedReadsTest, WhatIsKeptBelongsToOneRequestOfOneAccountUntilAWriteThere) {
    // Goes through the sharing client, which has to see a write in order to drop what it makes
    // stale.
    const auto write = [this](const char *path) {
        auto call = client->put(QString::fromUtf8(path));
        answer(int(transport.pending.size()) - 1, "null");
        test::await(std::move(call));
    };
    struct Case {
        const char *what;
        // Runs after the first answer has been kept and before the second read asks for it.
        std::function<void()> between;
        QString path;
        bool shared;
    };
    const std::vector<Case> cases = {
        {"the same request", [] {}, u"/api/spaces"_s, true},
        {"another query", [] {}, u"/api/spaces?includeArchived=true"_s, false},
        {"a write elsewhere", [&] { write("/api/me/profile"); }, u"/api/spaces"_s, true},
        {"a write under the path", [&] { write("/api/spaces/s1"); }, u"/api/spaces"_s, false},
        {"another account", [&] { account = u"https://api.test|u2"_s; }, u"/api/spaces"_s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        account = u"https://api.test|u1"_s;
        // A new client for each row, so nothing kept in one row can satisfy the next.
        client = createSharedReadHttpClient(*inner, {.clock = &clock, .scope = [this] { return account; }});
        auto first = latest();
        answer(int(transport.pending.size()) - 1, "1");
        test::await(std::move(first));
        c.between();
        // Taken after between(), because a write adds a request of its own to the list.
        const qsizetype before = transport.pending.size();
        auto next = latest(c.path);
        EXPECT_EQ(transport.pending.size() == before, c.shared);
        if (transport.pending.size() > before)
            answer(int(before), "2");
        // The value confirms the count: 1 is the kept answer, 2 can only come from a new read.
        EXPECT_EQ(test::await(std::move(next)), QJsonValue(c.shared ? 1 : 2));
    }
}

TEST_F(SharedReadsTest, ACallerLeavesAloneAndTheReadStopsWhenAllHaveLeft) {
    AbortController one, two;
    auto first = latest(u"/api/spaces"_s, one.signal());
    auto second = latest(u"/api/spaces"_s, two.signal());
    one.abort();
    EXPECT_THROW(test::await(std::move(first)), AbortError);
    // The second caller still waits for this read, so the first one's abort must not reach the
    // transport.
    EXPECT_FALSE(transport.pending.first()->request.signal.aborted());
    two.abort();
    EXPECT_THROW(test::await(std::move(second)), AbortError);
    EXPECT_TRUE(transport.pending.first()->request.signal.aborted());
    // Nothing was kept: the next caller reads again.
    auto next = latest();
    EXPECT_EQ(transport.pending.size(), 2);
    answer(1, "4");
    EXPECT_EQ(test::await(std::move(next)), QJsonValue(4));
}

} // namespace
} // namespace plix
