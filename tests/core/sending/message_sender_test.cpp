/*
 * Follows outgoing messages from the call that creates them to the record the service stores,
 * against a fake service and a clock the tests move by hand. A send first appears as a pending
 * echo with a client id; plain texts wait for an idle window and share a batch, while quotes,
 * media and stickers leave at once. The client id ties answers, resends and arriving records to
 * the echo, which goes once its message is accepted. Failures either leave again by themselves
 * after a back-off or wait for the user. An account has to be set before sending, and the pending
 * sends belong to that account.
 */
#include "core/sending/message_sender.h"

#include "core/env/api_response.h"
#include "core/http/http_transport.h"
#include "core/islands/island_capability_gate.h"
#include "core/messages/message_readers.h"
#include "core/messages/payload_readers.h"
#include "core/sending/send_failure.h"
#include "core/sending/sticker_send.h"
#include "sending_harness.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

// Pending sends are filed under this key, so switching to another one hides them and switching
// back brings them up again.
const QString kAccount = u"https://api.test|u1"_s;
const QString kConversation = u"c1"_s;

class MessageSenderTest : public ::testing::Test {
protected:
    SendingHarness h;

    // Waits until the account is in place, so that the sends of a test are filed under it from the
    // start.
    void SetUp() override { await(h.sender->setAccount(kAccount)); }

    // Turns the pending rows into short words such as "failed+retry", in row order, so a test can
    // compare state and retryability in one go.
    QStringList pendingStates(const QString &conversationId = kConversation) const {
        QStringList out;
        for (const PendingMessage &p : h.pending(conversationId)) {
            out << (p.state == PendingSendState::Failed ? u"failed"_s : u"sending"_s)
                       + (p.retryable ? u"+retry"_s : QString());
        }
        return out;
    }
};

// One line of a timing script. The number n is milliseconds for Wait and the expected count of
// requests so far for Requests; the other kinds ignore it.
struct Step {
    enum Kind { Text, Quoted, Typing, Wait, Requests } kind;
    QString text;
    qint64 n = 0;
};
// Reads the bytes as UTF-8, because some cases put the object mark in as escaped bytes.
Step text(const char *t) { return {Step::Text, QString::fromUtf8(t)}; }
Step quoted(const char *t) { return {Step::Quoted, QString::fromUtf8(t)}; }
Step typing() { return {Step::Typing, {}}; }
Step wait(qint64 ms) { return {Step::Wait, {}, ms}; }
Step requests(qint64 count) { return {Step::Requests, {}, count}; }

TEST_F(MessageSenderTest, TextsLeaveInBatchesAfterTheIdleWindowAndQuotesAlone) {
    struct Case {
        const char *name;
        QList<Step> steps;
        QList<QPair<QString, QStringList>> expected; // path, texts
    };
    // A new text or typing restarts the 1500 ms window. With a, b and c at 0, 1000 and 2000 ms
    // nothing has left at 3499 and the batch leaves at 3500. A text that is alone after the window
    // still goes as a batch of one; only the quoted text uses the single path. The literal with
    // the object mark is split before "b" because a hex escape would otherwise take that letter in
    // as another digit.
    const QList<Case> cases = {
        {"three texts within the window leave together, a fourth after a pause alone",
         {text("a"), wait(1000), text("b"), wait(1000), text("c"), wait(1499), requests(0), wait(1), requests(1),
          wait(1600), text("d"), wait(1500)},
         {{u"sendBatch"_s, {u"a"_s, u"b"_s, u"c"_s}}, {u"sendBatch"_s, {u"d"_s}}}},
        {"typing postpones the waiting texts",
         {text("a"), wait(1000), typing(), wait(1000), typing(), wait(1499), requests(0), wait(1)},
         {{u"sendBatch"_s, {u"a"_s}}}},
        {"typing with nothing waiting changes nothing", {typing(), wait(5000)}, {}},
        {"a quoted text sends the queued ones first, then itself alone",
         {text("a"), text("b"), quoted("q"), requests(2), wait(1500)},
         {{u"sendBatch"_s, {u"a"_s, u"b"_s}}, {u"send"_s, {u"q"_s}}}},
        {"blank texts and object marks alone are not sent", {text("  "), text("\xEF\xBF\xBC"), wait(1500)}, {}},
        {"object marks are taken out", {text(" a\xEF\xBF\xBC" "b "), wait(1500)}, {{u"sendBatch"_s, {u"ab"_s}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clock, requests and waiting texts start anew for each case. SetUp has prepared only the
        // fixture's own harness, so the account is set here again.
        SendingHarness fresh;
        await(fresh.sender->setAccount(kAccount));
        for (const Step &step : c.steps) {
            switch (step.kind) {
            case Step::Text:
                fresh.sender->sendText(kConversation, step.text);
                break;
            case Step::Quoted:
                fresh.sender->sendText(kConversation, step.text, SendQuote{u"m0"_s, u"earlier"_s});
                break;
            case Step::Typing:
                fresh.sender->notifyTyping(kConversation);
                break;
            case Step::Wait:
                fresh.clock.advance(step.n);
                break;
            case Step::Requests:
                // Moving the clock only makes work due; settling lets it run, and without it the
                // count could be taken too early.
                fresh.settle();
                EXPECT_EQ(fresh.requests.size(), step.n);
                break;
            }
        }
        fresh.settle();
        QList<QPair<QString, QStringList>> got;
        for (const SentRequest &r : fresh.requests)
            got.append({r.path, r.texts()});
        EXPECT_EQ(got, c.expected);
        // The service accepted whatever left, and refused blanks never became an echo, so nothing
        // may remain pending.
        EXPECT_TRUE(fresh.pending(kConversation).isEmpty());
        EXPECT_EQ(fresh.stored.size(), fresh.storedIds().size());
    }
}

TEST_F(MessageSenderTest, EveryEchoHasAFreshVersionFourIdThatTheRequestCarries) {
    const QString first = h.sender->sendText(kConversation, u"a"_s);
    const QString second = h.sender->sendText(kConversation, u"b"_s);
    // The third group must start with 4, the version, and the fourth with 8, 9, a or b, the
    // variant that RFC 4122 defines.
    static const QRegularExpression uuid4(u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);
    EXPECT_TRUE(uuid4.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(first, second);
    // The echoes are there before any request leaves: the clock has not moved yet, so both texts
    // are still inside the idle window.
    const auto rows = h.pending();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].echo.clientMessageId, first);
    EXPECT_EQ(rows[0].echo.senderParticipantId, u"p-me"_s);
    EXPECT_EQ(rows[0].echo.displayPayload->value(u"text"_s).toString(), u"a"_s);
    EXPECT_EQ(rows[0].state, PendingSendState::Sending);
    h.clock.advance(1500);
    h.settle();
    ASSERT_EQ(h.requests.size(), 1);
    // The ids returned by sendText are the ones in the request, in the order of the calls.
    // Matching an answer to its echo rests on this.
    EXPECT_EQ(h.requests[0].ids(), (QStringList{first, second}));
    const QJsonObject m = h.requests[0].messages[0];
    EXPECT_EQ(m.value(u"senderParticipantId"_s).toString(), u"p-me"_s);
    EXPECT_EQ(m.value(u"senderEndpointId"_s).toString(), u"e1"_s);
    EXPECT_EQ(m.value(u"messageType"_s).toString(), u"TEXT"_s);
    EXPECT_EQ(m.value(u"payloadSchema"_s).toString(), u"text.v1"_s);
    // An accepted answer removes the echoes and hands over the records in their place, one for
    // each text.
    EXPECT_TRUE(h.pending().isEmpty());
    EXPECT_EQ(h.acceptedRecords.size(), 2);
}

TEST_F(MessageSenderTest, AComposedSendIsOneBatchOfQueuedTextsMediaAndCaption) {
    const QJsonObject image1{{u"url"_s, u"https://cdn/1.png"_s}};
    const QJsonObject image2{{u"url"_s, u"https://cdn/2.png"_s}};
    const QJsonObject video{{u"url"_s, u"https://cdn/v.mp4"_s}};
    const QList<PreparedMedia> media{{PreparedMedia::Kind::Image, image1, {}},
                                     {PreparedMedia::Kind::Image, image2, {}},
                                     {PreparedMedia::Kind::Video, video, {}}};
    // These two are still waiting when the composed send comes. It takes them into its own batch
    // ahead of the media, which keeps the order in which the user wrote.
    h.sender->sendText(kConversation, u"t1"_s);
    h.sender->sendText(kConversation, u"t2"_s);
    h.sender->sendComposed(kConversation, u"caption"_s, media);
    h.settle();
    ASSERT_EQ(h.requests.size(), 1);
    QStringList shape;
    // A message carries one of the three payload fields. Reading a missing one from a QJsonObject
    // gives an empty string, so joining all three leaves just the value that is present.
    for (const QJsonObject &m : h.requests[0].messages)
        shape << m.value(u"messageType"_s).toString() + u":"_s
                     + (m.value(u"payload"_s).toObject().value(u"text"_s).toString()
                        + m.value(u"payload"_s).toObject().value(u"image"_s).toObject().value(u"url"_s).toString()
                        + m.value(u"payload"_s).toObject().value(u"video"_s).toObject().value(u"url"_s).toString());
    EXPECT_EQ(shape, (QStringList{u"TEXT:t1"_s, u"TEXT:t2"_s, u"IMAGE:https://cdn/1.png"_s, u"IMAGE:https://cdn/2.png"_s,
                                  u"VIDEO:https://cdn/v.mp4"_s, u"TEXT:caption"_s}));

    // With a quote and no caption the quote rides on the last item; waiting
    // texts leave first on their own.
    h.sender->sendText(kConversation, u"t3"_s);
    // Unlike the send above, this one has a quote, so t3 is not taken into the batch but goes in a
    // request before it. That makes three requests in all.
    h.sender->sendComposed(kConversation, {}, media, SendQuote{u"m9"_s, u"q"_s});
    h.settle();
    ASSERT_EQ(h.requests.size(), 3);
    EXPECT_EQ(h.requests[1].texts(), QStringList{u"t3"_s});
    const auto &quotedBatch = h.requests[2].messages;
    ASSERT_EQ(quotedBatch.size(), 3);
    // Only the last of the three items is meant to carry the quote; on the first one it would show
    // up too early in the conversation.
    EXPECT_FALSE(quotedBatch[0].contains(u"quotedMessageId"_s));
    EXPECT_EQ(quotedBatch[2].value(u"quotedMessageId"_s).toString(), u"m9"_s);
    EXPECT_EQ(quotedBatch[2].value(u"messageType"_s).toString(), u"VIDEO"_s);
}

TEST_F(MessageSenderTest, TheIslandRefusesBeforeAnyRequestWithItsText) {
    // A listed island with text and stickers only.
    IslandFacts listed;
    // The conversation is tied to the space in the snapshot below, which is how the gate knows
    // that the limits of this island apply to it.
    listed.spaceNo = u"s1"_s;
    listed.conversationId = kConversation;
    listed.capabilities = IslandCapabilitySet{IslandCapability::Text, IslandCapability::BuiltinSticker};
    listed.remote = true;
    const IslandCapabilityGate gate(
        [&] { return IslandListSnapshot{QList<IslandFacts>{listed}, false, {{kConversation, u"s1"_s}}}; },
        [&](const QString &key) { h.toasts << key; });
    // The sender asks this hook before it creates an echo. The hook refers to the local gate, so
    // it may be used only while this test body runs.
    h.allowed = [&](const QString &id, const IslandSendContent &content) { return gate.requireIslandSend(id, content); };
    struct Case {
        const char *name;
        std::function<QString()> send;
        QString toast; // empty: sent
    };
    // The length limit is inclusive, 4000 characters pass and 4001 do not. A quote and a random
    // sticker are refused although text and built-in stickers are allowed.
    const QList<Case> cases = {
        {"4001 characters", [&] { return h.sender->sendText(kConversation, QString(4001, u'x')); },
         u"island.textTooLong"_s},
        {"4000 characters", [&] { return h.sender->sendText(kConversation, QString(4000, u'x')); }, {}},
        {"a quote", [&] { return h.sender->sendText(kConversation, u"re"_s, SendQuote{u"m1"_s, u"q"_s}); },
         u"island.unsupported"_s},
        {"an image", [&] {
             // A composed send returns a list of ids, empty when refused. Taking the first id or
             // an empty string lets the loop treat it like the other sends.
             const auto ids = h.sender->sendComposed(kConversation, {}, {{PreparedMedia::Kind::Image, {}, {}}});
             return ids.isEmpty() ? QString() : ids.first();
         }, u"island.unsupported"_s},
        {"a random sticker",
         [&] { return h.sender->sendSticker(kConversation, {{u"source"_s, u"RANDOM"_s}, {u"kind"_s, u"rps"_s}}); },
         u"island.unsupported"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        h.toasts.clear();
        // The text of 4000 characters stays pending through the later cases, so rows are compared
        // with the count before the call and not with zero.
        const qsizetype pendingBefore = h.pending().size();
        const QString id = c.send();
        EXPECT_EQ(id.isEmpty(), !c.toast.isEmpty());
        EXPECT_EQ(h.toasts, c.toast.isEmpty() ? QStringList() : QStringList{c.toast});
        EXPECT_EQ(h.pending().size(), pendingBefore + (c.toast.isEmpty() ? 1 : 0));
    }
    // The clock has not moved, so the accepted text is still in its window. The refused quote and
    // image did not push it out either, which shows that the check comes before the waiting texts
    // are flushed.
    h.settle();
    EXPECT_TRUE(h.requests.isEmpty()) << "nothing refused reached the service, and the text still waits";
}

TEST_F(MessageSenderTest, StickersLeaveAtOnceWithoutWaitingForTexts) {
    h.sender->sendText(kConversation, u"waiting"_s);
    // Where a quoted text would first flush what is waiting, a sticker overtakes it and goes out
    // on the single path.
    h.sender->sendSticker(kConversation, QJsonObject{{u"source"_s, u"RANDOM"_s}, {u"kind"_s, u"dice"_s}});
    h.settle();
    ASSERT_EQ(h.requests.size(), 1);
    EXPECT_EQ(h.requests[0].path, u"send"_s);
    EXPECT_EQ(h.requests[0].messages[0].value(u"payloadSchema"_s).toString(), u"sticker.v1"_s);
    EXPECT_EQ(h.requests[0].messages[0].value(u"payload"_s).toObject().value(u"sticker"_s).toObject().value(u"kind"_s),
              u"dice"_s);
    EXPECT_EQ(h.pending().size(), 1); // the text still waits
}

TEST_F(MessageSenderTest, FailuresShowTheirTextsAndSayWhetherToRetry) {
    struct Case {
        const char *name;
        std::optional<TransportResponse> response; // nullopt: no answer arrives
        QString toast;      // empty: none
        bool retryable;
        bool resendable;    // leaves again on its own
        int islandRefreshes;
    };
    // The two flags differ: retryable lets the user send again, resendable means the sender does
    // so itself. Service faults, unreadable answers and network errors may pass and are resent
    // without a toast. Refusals wait for the user, and only the missing capability rules out a
    // retry. That refusal and the busy island also refresh the island list.
    const QList<Case> cases = {
        {"island refuses the capability", SendingHarness::error(400, 43101), u"island.unsupported"_s, false, false, 1},
        {"text too long for the island", SendingHarness::error(400, 43102), u"island.textTooLong"_s, true, false, 0},
        {"island busy", SendingHarness::error(400, 43103), send_texts::kTryLater, true, false, 1},
        {"risk blocked", SendingHarness::error(400, 400, kRiskBlockedMessage), send_texts::kRiskBlocked, true, false,
         0},
        {"cross-region consent", SendingHarness::error(400, 44014), send_texts::kConsentTryLater, true, false, 0},
        {"another refusal shows nothing", SendingHarness::error(403, 40300), {}, true, false, 0},
        {"a service fault leaves again", SendingHarness::error(503, 50300), {}, true, true, 0},
        {"an answer that does not read leaves again", SendingHarness::envelope(QJsonValue(7)), {}, true, true, 0},
        {"the network leaves again", std::nullopt, {}, true, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SendingHarness fresh;
        await(fresh.sender->setAccount(kAccount));
        fresh.fault = [&](const SentRequest &) -> std::optional<TransportResponse> {
            if (!c.response)
                throw NetworkError(u"Connection refused"_s);
            return c.response;
        };
        const QString id = fresh.sender->sendText(kConversation, u"hello"_s);
        fresh.clock.advance(1500);
        fresh.settle();
        EXPECT_EQ(fresh.toasts, c.toast.isEmpty() ? QStringList() : QStringList{c.toast});
        EXPECT_EQ(fresh.islandRefreshes, c.islandRefreshes);
        const auto rows = fresh.pending();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].state, PendingSendState::Failed);
        EXPECT_EQ(rows[0].retryable, c.retryable);
        // The row has a failure key even where no toast was shown, so the reason can still be
        // looked up.
        EXPECT_FALSE(rows[0].failureKey.isEmpty());
        // Only a failure that may pass leaves again on its own, before what came later.
        fresh.fault = nullptr;
        // The next 1500 ms cover both the first back-off of 1000 ms and the idle window of this
        // text. A resendable failure therefore arrives first, keeping the order of writing.
        const QString later = fresh.sender->sendText(kConversation, u"later"_s);
        fresh.clock.advance(1500);
        fresh.settle();
        EXPECT_EQ(fresh.storedIds(), c.resendable ? (QStringList{id, later}) : QStringList{later});
        // A retry is refused in two situations: the failure does not allow one, or the message was
        // already accepted on its automatic resend and is no longer waiting.
        EXPECT_EQ(fresh.sender->retry(id), c.retryable && !c.resendable);
    }
}

TEST_F(MessageSenderTest, AFailedBatchFailsAllItsTextsAndARetrySendsOneAloneUnderItsId) {
    // This code allows a retry but no automatic resend, so both rows stay failed until the test
    // acts on them.
    h.fault = [](const SentRequest &) { return std::optional(SendingHarness::error(400, 43103)); };
    const QString a = h.sender->sendText(kConversation, u"a"_s);
    const QString b = h.sender->sendText(kConversation, u"b"_s);
    h.clock.advance(1500);
    h.settle();
    EXPECT_EQ(pendingStates(), (QStringList{u"failed+retry"_s, u"failed+retry"_s}));
    h.fault = nullptr;
    // The retry puts b back on its way at once, without an idle window, and leaves a untouched.
    // The single path and the unchanged id show that it is not batched again.
    EXPECT_TRUE(h.sender->retry(b));
    EXPECT_FALSE(h.sender->retry(b)) << "a second tap while it is on its way does nothing";
    h.settle();
    ASSERT_EQ(h.requests.size(), 2);
    EXPECT_EQ(h.requests[1].path, u"send"_s);
    EXPECT_EQ(h.requests[1].ids(), QStringList{b});
    EXPECT_EQ(pendingStates(), QStringList{u"failed+retry"_s});
    // Discarding gives up the last failed row without contacting the service, so only b is ever
    // stored.
    EXPECT_TRUE(h.sender->discard(a));
    EXPECT_TRUE(h.pending().isEmpty());
    EXPECT_EQ(h.storedIds(), QStringList{b});
}

TEST_F(MessageSenderTest, BatchAnswersAreMatchedByClientIdNeverByPosition) {
    // The service answers out of order, leaves one out and names one of another conversation.
    h.shapeBatchAnswer = [](QJsonArray records) {
        // The records come in as a, b, c. Only c goes back whole, and it now stands first, so
        // matching by position would credit it to a.
        QJsonArray out;
        // This is a's record with its client id intact but under another conversation. It must not
        // settle a, so the id alone is not enough for a match.
        QJsonObject stray = records[0].toObject();
        stray.insert(u"conversationId"_s, u"other"_s);
        out.append(records[2]);
        out.append(stray);
        // This is b's record without its client id. Nothing ties it to an echo, and its place in
        // the answer must not be used instead.
        QJsonObject anonymous = records[1].toObject();
        anonymous.remove(u"clientMessageId"_s);
        out.append(anonymous);
        return out;
    };
    const QString a = h.sender->sendText(kConversation, u"a"_s);
    const QString b = h.sender->sendText(kConversation, u"b"_s);
    const QString c = h.sender->sendText(kConversation, u"c"_s);
    h.clock.advance(1500);
    h.settle();
    const auto rows = h.pending();
    ASSERT_EQ(rows.size(), 2) << "only c was answered for";
    EXPECT_EQ(rows[0].clientMessageId, a);
    EXPECT_EQ(rows[1].clientMessageId, b);
    ASSERT_EQ(h.acceptedRecords.size(), 1);
    EXPECT_EQ(h.acceptedRecords[0].value(u"clientMessageId"_s).toString(), c);

    // The two leave again under their ids and the service answers with what it stored.
    h.shapeBatchAnswer = nullptr;
    // Sends the failed rows right away; the clock stands still, so this does not depend on the
    // back-off running out.
    h.sender->resendWaiting();
    h.settle();
    EXPECT_EQ(h.requests.last().ids(), (QStringList{a, b}));
    EXPECT_TRUE(h.pending().isEmpty());
    // The service had stored all three the first time. The resend under the same ids adds no
    // second copy, which is why a fresh id on a resend would be wrong.
    EXPECT_EQ(h.storedIds(), (QStringList{a, b, c}));
}

TEST_F(MessageSenderTest, EchoesGoOnlyForRecordsOfTheUsersOwnParticipant) {
    h.hold();
    const QString a = h.sender->sendText(kConversation, u"a"_s);
    const QString b = h.sender->sendText(kConversation, u"b"_s);
    // Carries the client id of a but another sender. An equal id must not remove the echo unless
    // the record comes from the user's own participant.
    ImMessage someoneElses;
    someoneElses.messageId = u"m1"_s;
    someoneElses.conversationId = kConversation;
    someoneElses.clientMessageId = a;
    someoneElses.senderParticipantId = u"p-other"_s;
    // The copy stays in the same conversation; the sender is what decides here, since b's echo
    // goes and a's stays.
    ImMessage mine = someoneElses;
    mine.messageId = u"m2"_s;
    mine.clientMessageId = b;
    mine.senderParticipantId = u"p-me"_s;
    h.sender->recordsArrived(kConversation, {someoneElses, mine});
    const auto rows = h.pending();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].clientMessageId, a);
}

TEST_F(MessageSenderTest, ASendThatTimesOutFailsAndLeavesAgainUnderTheSameId) {
    h.hold();
    const QString id = h.sender->sendText(kConversation, u"slow"_s);
    h.clock.advance(1500);
    h.settle();
    // The request has left and hangs unanswered, so the timeout that follows starts from a send
    // that is really under way.
    ASSERT_EQ(h.transport.pending.size(), 1);
    h.clock.advance(kMessageSendTimeoutMs);
    h.settle();
    auto rows = h.pending();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].state, PendingSendState::Failed);
    EXPECT_EQ(rows[0].failureKey, send_texts::kTimedOut);
    // A timeout is treated as a failure that may pass: the row shows it, but no toast interrupts
    // the user.
    EXPECT_TRUE(h.toasts.isEmpty());
    // The first attempt did reach the service after all.
    h.store(h.readRequest(h.transport.pending[0]->request).messages[0]);
    // Later requests are answered again from here on, before the back-off runs out, so that the
    // second attempt can succeed.
    h.release();
    h.clock.advance(1000); // the first back-off
    h.settle();
    EXPECT_EQ(h.requests.last().ids(), QStringList{id});
    EXPECT_TRUE(h.pending().isEmpty());
    // One entry although two attempts got through: the reused id lets the service recognise the
    // message it already has.
    EXPECT_EQ(h.storedIds(), QStringList{id});
}

TEST_F(MessageSenderTest, PassingFailuresLeaveAgainAfterAGrowingBackOff) {
    h.fault = [](const SentRequest &) { return std::optional(SendingHarness::error(503, 50300)); };
    const QString id = h.sender->sendText(kConversation, u"a"_s);
    // Pairs of milliseconds to add and requests expected in total. After the idle window the
    // pauses are 1000, 2000 and 4000 ms, each tested one millisecond short and then exactly: 999
    // adds nothing, 1 more gives the second request.
    const QList<QPair<qint64, qsizetype>> steps = {
        {1500, 1}, {999, 1}, {1, 2}, {1999, 2}, {1, 3}, {3999, 3}, {1, 4}};
    for (const auto &[ms, requests] : steps) {
        h.clock.advance(ms);
        h.settle();
        EXPECT_EQ(h.requests.size(), requests) << "after " << ms << " ms more";
    }
    h.fault = nullptr;
    // The doubling would make the next pause 8000 ms, so this advance is long enough for the fifth
    // attempt, which now succeeds.
    h.clock.advance(8000);
    h.settle();
    EXPECT_EQ(h.requests.last().ids(), QStringList{id});
    EXPECT_TRUE(h.pending().isEmpty());
    // Accepted: the next failure starts from the first step again.
    h.fault = [](const SentRequest &) { return std::optional(SendingHarness::error(503, 50300)); };
    h.sender->sendText(kConversation, u"b"_s);
    h.clock.advance(1500);
    h.settle();
    // Counting from here leaves out the attempts of the first message. One more request after just
    // 1000 ms proves that the success reset the pause; otherwise it would still be far longer.
    const qsizetype before = h.requests.size();
    h.clock.advance(1000);
    h.settle();
    EXPECT_EQ(h.requests.size(), before + 1);
}

TEST_F(MessageSenderTest, UnacceptedSendsSurviveARestartAndLeaveAgainInOrder) {
    h.hold();
    const QString a = h.sender->sendText(kConversation, u"a"_s);
    // The quote makes a leave first and then q by itself, and with the harness holding, neither
    // gets an answer.
    const QString q = h.sender->sendText(kConversation, u"q"_s, SendQuote{u"m0"_s, u"x"_s});
    h.fault = [](const SentRequest &r) -> std::optional<TransportResponse> {
        // Refuses the second conversation with a code that is not resent by itself. Returning
        // nullopt leaves other requests to the normal handling of the harness.
        if (r.messages[0].value(u"conversationId"_s).toString() == u"c2")
            return SendingHarness::error(400, 43102);
        return std::nullopt;
    };
    const QString b = h.sender->sendText(u"c2"_s, u"b"_s);
    h.settle();
    // The process goes away with everything unsent.
    h.makeSender();
    h.release();
    // The new sender knows nothing until an account is set. Starting with another user shows that
    // stored sends are filtered by account and not simply loaded.
    await(h.sender->setAccount(u"https://api.test|u2"_s));
    EXPECT_TRUE(h.pending().isEmpty()) << "another account's sends are not shown";
    // Setting the account loads its sends and starts them again; the clock is not moved for this.
    await(h.sender->setAccount(kAccount));
    h.settle();
    QStringList sentIds;
    for (const SentRequest &r : h.requests)
        sentIds << r.ids();
    // The order holds across conversations too: b was written last and leaves last. The refused
    // send appears here as well, since it did go out.
    EXPECT_EQ(sentIds, (QStringList{a, q, b}));
    EXPECT_TRUE(h.pending().isEmpty());
    EXPECT_EQ(h.pending(u"c2"_s).size(), 1) << "refused, it waits for the user";
    EXPECT_EQ(h.storedIds(), (QStringList{a, q}));

    // A user change clears them from view.
    await(h.sender->setAccount(u"https://api.test|u2"_s));
    EXPECT_TRUE(h.pending(u"c2"_s).isEmpty());
}

TEST_F(MessageSenderTest, WhenAcceptedGivesTheServicesIdOrTheFailure) {
    const QString id = h.sender->sendText(kConversation, u"a"_s);
    // Asked for before the flush, while the text is still waiting. The result is the message id
    // given by the service, not the client id that sendText returned.
    auto accepted = h.sender->whenAccepted(id);
    // Flushing sends the waiting texts without the idle window, so the clock can stay where it is.
    await(h.sender->flush(kConversation));
    EXPECT_EQ(await(std::move(accepted)), u"m1"_s);

    h.fault = [](const SentRequest &) { return std::optional(SendingHarness::error(503, 50300)); };
    const QString second = h.sender->sendText(kConversation, u"b"_s);
    auto failing = h.sender->whenAccepted(second);
    await(h.sender->flush(kConversation));
    // A 503 would be resent later, but the waiting caller hears of the first failure at once and
    // is not kept until a resend succeeds.
    EXPECT_THROW(await(std::move(failing)), ApiResponseError);
}

} // namespace

TEST_F(MessageSenderTest, CatalogStickersGoOutAsTheRowsReadThem) {
    MessageStickerSender stickers(*h.sender);
    // The catalog holds the id as text while the message carries a number, so "42" has to come out
    // as 42.
    const MemeCatalogItem custom{.id = u"42"_s, .filename = u"wave.gif"_s, .url = u"https://cdn.test/wave.gif"_s,
                                 .source = u"CUSTOM"_s, .mediaKind = u"MOTION"_s, .mediaType = u"image/gif"_s,
                                 .durationMs = 1200, .cacheKey = {}};
    // Has no source and no media details. The sender must fill in the source, which reads back as
    // PRESET, and cope with the empty fields.
    const MemeCatalogItem preset{.id = u"7"_s, .filename = {}, .url = u"https://cdn.test/hi.webp"_s,
                                 .source = std::nullopt, .mediaKind = {}, .mediaType = {}, .durationMs = std::nullopt,
                                 .cacheKey = {}};
    stickers.sendSticker(kConversation, custom);
    stickers.sendSticker(kConversation, preset);
    // Two requests without moving the clock: stickers are neither delayed nor joined into a batch.
    h.settle();
    ASSERT_EQ(h.requests.size(), 2);
    // What went out reads as the rows read a sticker message.
    const auto sent = [&](int i) {
        // Rebuilds a record from the request and runs it through the reader used for display, so a
        // payload that the reader cannot understand fails here even if its fields look right.
        ImMessage record;
        record.messageType = h.requests[i].messages[0].value(u"messageType"_s).toString();
        record.displayPayload = h.requests[i].messages[0].value(u"payload"_s).toObject();
        return messageSticker(record);
    };
    const std::optional<ImSticker> first = sent(0);
    const std::optional<ImSticker> second = sent(1);
    // Stops the test before the optionals are dereferenced below, which would be undefined if
    // either were empty.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->source, u"CUSTOM"_s);
    EXPECT_EQ(first->memeId, 42);
    EXPECT_EQ(first->durationMs, 1200);
    EXPECT_EQ(second->source, u"PRESET"_s);
    EXPECT_EQ(second->memeId, 7);
}
