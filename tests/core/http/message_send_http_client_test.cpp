/*
 * Drives the message-send client over a fake transport and a manual clock, so that thirty seconds
 * can pass without waiting. The fixture stacks that client on a plain HttpClient; a request goes
 * through both and then stays in transport.pending until the test resolves its reply. The tests
 * end a send by elapsed time, by a return to activity after a wall-clock jump and by the caller's
 * abort, and they check that a post to another path and a get run without a deadline.
 */
#include "core/http/message_send_http_client.h"

#include "core/time/manual_clock.h"
#include "fake_transport.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

using test::FakeTransport;

class FakeActivity final : public AppActivity {
public:
    bool active = true;
    bool isActive() const override { return active; }
    void set(bool value) {
        active = value;
        emit activeChanged(value);
    }
};

class MessageSendTest : public ::testing::Test {
protected:
    FakeTransport transport;
    ManualClock clock;
    FakeActivity activity;
    // Members are built in declaration order and destroyed in reverse, so the transport, clock and
    // activity must stay above the two clients that refer to them, and inner above client.
    std::unique_ptr<HttpClient> inner = createHttpClient({.baseUrl = [] { return u"https://api.test"_s; },
                                                          .transport = &transport,
                                                          .getContext = [] { return RequestContext{}; },
                                                          .clock = &clock});
    std::unique_ptr<HttpClient> client = createMessageSendHttpClient(*inner, clock, activity);

    static QString failureName(QCoro::Task<QJsonValue> task) {
        try {
            test::await(std::move(task));
        } catch (const Error &error) {
            return error.name() + u": "_s + error.message();
        }
        return u"none"_s;
    }
};

TEST_F(MessageSendTest, SendTimesOutAfterThirtySecondsAndAbortsTheRequest) {
    auto send = client->post(u"/api/im/messages/send"_s);
    // 29,999 ms leaves the request open and one more millisecond makes 30,000, which pins the
    // limit exactly.
    clock.advance(29'999);
    EXPECT_FALSE(transport.pending.first()->request.signal.aborted());
    clock.advance(1);
    EXPECT_EQ(failureName(std::move(send)), u"MessageSendTimeoutError: Message send timed out"_s);
    EXPECT_TRUE(transport.pending.first()->request.signal.aborted());
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST_F(MessageSendTest, BecomingActivePastTheDeadlineTimesOutAtOnce) {
    auto send = client->post(u"/api/im/messages/sendBatch"_s);
    activity.set(false);
    // 31,000 ms is past the limit, but with no timer fired it is the return to activity that has
    // to notice.
    clock.jumpWall(31'000); // the machine slept; no timer ran
    activity.set(true);
    EXPECT_EQ(failureName(std::move(send)), u"MessageSendTimeoutError: Message send timed out"_s);

    auto early = client->post(u"/api/im/messages/send"_s);
    activity.set(false);
    // Ten seconds are under the limit, so the same return to activity leaves this send running and
    // its reply still counts.
    clock.jumpWall(10'000);
    activity.set(true);
    transport.pending.last()->reply.resolve(FakeTransport::ok("1"));
    EXPECT_EQ(test::await(std::move(early)), QJsonValue(1));
}

TEST_F(MessageSendTest, CallerAbortEndsTheSend) {
    AbortController caller;
    auto send = client->post(u"/api/im/messages/send"_s, {.signal = caller.signal()});
    caller.abort();
    EXPECT_EQ(failureName(std::move(send)), u"AbortError: Message send aborted"_s);
    EXPECT_TRUE(transport.pending.first()->request.signal.aborted());

    AbortController before;
    before.abort();
    // A signal aborted beforehand must fail the send before it reaches the transport, so the
    // number of sent requests may not grow.
    const qsizetype sentBefore = transport.sent.size();
    EXPECT_EQ(failureName(client->post(u"/api/im/messages/send"_s, {.signal = before.signal()})),
              u"AbortError: Message send aborted"_s);
    EXPECT_EQ(transport.sent.size(), sentBefore);
}

TEST_F(MessageSendTest, OtherRequestsPassThroughWithoutDeadline) {
    auto other = client->post(u"/api/im/messages/read"_s);
    auto get = client->get(u"/api/im/messages/send"_s);
    clock.advance(60'000);
    transport.pending[0]->reply.resolve(FakeTransport::ok("1"));
    transport.pending[1]->reply.resolve(FakeTransport::ok("2"));
    EXPECT_EQ(test::await(std::move(other)), QJsonValue(1));
    EXPECT_EQ(test::await(std::move(get)), QJsonValue(2));
}

} // namespace
} // namespace plix
