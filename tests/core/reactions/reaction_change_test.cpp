/*
 * Runs ReactionChanger against a scripted sender and an in-memory host, so nothing touches a
 * network. A change looks up the message and the user's own participant id in FakeHost, picks add
 * or remove, then awaits the fixture's sender lambda, which answers, throws or waits as the
 * fixture's fields tell it. Results are judged by the returned outcome or exception and by three
 * logs: requests sent, messages merged back and types recorded as used. The host must be set
 * before the first change, which SetUp does.
 */
#include "core/reactions/reaction_change.h"

#include "core/async/deferred.h"
#include "core/env/api_response.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

ImMessage message(const QString &id, const QString &type = u"TEXT"_s, DisplayStatus status = DisplayStatus::Normal) {
    ImMessage m;
    m.messageId = id;
    m.conversationId = u"c1"_s;
    m.messageType = type;
    m.displayStatus = status;
    return m;
}

ImReaction reaction(const QString &type, const QString &participantId) {
    return {.reactionTypeId = type, .count = 1, .participants = {{participantId, u"Ava"_s}}};
}

class FakeHost final : public ReactionHost {
public:
    // An id that was not inserted gives nullopt, the case the changer has to answer with
    // NotAllowed.
    std::optional<ImMessage> cachedMessage(const QString &id) const override {
        const auto at = messages.constFind(id);
        return at == messages.cend() ? std::nullopt : std::optional(*at);
    }
    std::optional<QString> ownParticipantId(const QString &) const override { return participant; }
    // Keeps the id alone and leaves the stored message as it was, so a message gains reactions in
    // these tests only when a test writes them into the hash.
    void mergeReactions(const ImMessage &record) override { merged << record.messageId; }

    QHash<QString, ImMessage> messages;
    std::optional<QString> participant = u"p-me"_s;
    QStringList merged;
};

// Changed and Unchanged make the sender return; the other three make it throw.
enum class Reply { Changed, Unchanged, Fail, Consent, Refused };

class ReactionChangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.messages.insert(u"m1"_s, message(u"m1"_s));
        changer.setHost(&host);
    }

    // The lambdas capture this and look the fields up when they run, so they can name members that
    // are declared, and thus constructed, after the changer.
    ReactionChanger changer{
        [this](QString id, QString type, bool add, AbortSignal signal) -> QCoro::Task<ImReactionChange> {
            // Logged ahead of the wait and the throws, so calls also counts requests that fail or
            // are aborted.
            calls << u"%1 %2 %3"_s.arg(id, type, add ? u"add"_s : u"remove"_s);
            // With hold set, the request stays in flight until the test resolves held or the
            // signal aborts. An abort leaves through the co_await as an exception, and reply is
            // then not looked at.
            if (hold) {
                auto waiting = held.wait(signal);
                co_await std::move(waiting);
            }
            // Read after the wait, so a test can still choose the answer while the request is in
            // flight.
            if (reply == Reply::Fail)
                throw Error(u"NetworkError"_s, u"down"_s);
            if (reply == Reply::Consent)
                throw ApiResponseError(kCrossRegionConsentCode, u"consent"_s, QJsonValue(), 403);
            if (reply == Reply::Refused)
                throw ApiResponseError(400, u"no"_s, QJsonValue(), 400);
            co_return ImReactionChange{.changed = reply != Reply::Unchanged, .message = message(id)};
        },
        [this](const QString &type) { recorded << type; }};
    FakeHost host;
    Reply reply = Reply::Changed;
    bool hold = false;
    Deferred<> held;
    QStringList calls;
    QStringList recorded;
};

TEST_F(ReactionChangeTest, AddsWhenNotReactedRemovesWhenReactedAndRecordsOnlyRealAdds) {
    EXPECT_EQ(test::await(changer.change(u"m1"_s, u"heart"_s)), ReactionChangeOutcome::Added);
    // Both types now sit on the message, but only heart lists p-me. Heart therefore turns into a
    // remove, while fire, held by someone else, is still an add.
    host.messages[u"m1"_s].reactions = QList<ImReaction>{reaction(u"heart"_s, u"p-me"_s), reaction(u"fire"_s, u"p-other"_s)};
    EXPECT_EQ(test::await(changer.change(u"m1"_s, u"heart"_s)), ReactionChangeOutcome::Removed);
    EXPECT_EQ(test::await(changer.change(u"m1"_s, u"fire"_s)), ReactionChangeOutcome::Added);
    // The request for star goes out, but the answer says nothing changed, so it counts as a call
    // and a merge and not as a use.
    reply = Reply::Unchanged;
    EXPECT_EQ(test::await(changer.change(u"m1"_s, u"star"_s)), ReactionChangeOutcome::Unchanged);
    EXPECT_EQ(calls, (QStringList{u"m1 heart add"_s, u"m1 heart remove"_s, u"m1 fire add"_s, u"m1 star add"_s}));
    EXPECT_EQ(recorded, (QStringList{u"heart"_s, u"fire"_s}));
    EXPECT_EQ(host.merged.size(), 4) << "every answer's reactions are merged";
}

TEST_F(ReactionChangeTest, FailuresSayWhetherTheConsentStepIsNeeded) {
    const struct {
        Reply reply;
        bool consent;
    } cases[] = {{Reply::Fail, false}, {Reply::Refused, false}, {Reply::Consent, true}};
    for (const auto &c : cases) {
        reply = c.reply;
        try {
            test::await(changer.change(u"m1"_s, u"heart"_s));
            ADD_FAILURE() << "no failure";
        } catch (const ReactionChangeError &error) {
            EXPECT_EQ(error.consentRequired(), c.consent);
        }
    }
    EXPECT_TRUE(recorded.isEmpty());
}

TEST_F(ReactionChangeTest, MessagesThatCannotTakeReactionsSendNothing) {
    host.messages.insert(u"sys"_s, message(u"sys"_s, u"SYSTEM_EVENT"_s));
    host.messages.insert(u"gone"_s, message(u"gone"_s, u"TEXT"_s, DisplayStatus::Recalled));
    // One id per reason: a system event, a recalled message and an id the cache does not hold.
    for (const QString &id : {u"sys"_s, u"gone"_s, u"unknown"_s})
        EXPECT_EQ(test::await(changer.change(id, u"heart"_s)), ReactionChangeOutcome::NotAllowed) << id.toStdString();
    // Without a known participant the changer cannot tell add from remove, so even the ordinary m1
    // is refused.
    host.participant.reset();
    EXPECT_EQ(test::await(changer.change(u"m1"_s, u"heart"_s)), ReactionChangeOutcome::NotAllowed);
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(ReactionChangeTest, OneChangePerMessageAndTheMessageIsFreeAgainAfterEveryOutcome) {
    const struct {
        const char *name;
        Reply reply;
        bool abort;
        std::optional<ReactionChangeOutcome> outcome; // nullopt: throws
    } cases[] = {
        {"answered", Reply::Changed, false, ReactionChangeOutcome::Added},
        {"unchanged", Reply::Unchanged, false, ReactionChangeOutcome::Unchanged},
        {"failed", Reply::Fail, false, std::nullopt},
        {"aborted", Reply::Changed, true, std::nullopt},
    };
    for (const auto &c : cases) {
        calls.clear();
        // A Deferred that was resolved in the previous case would let the next request straight
        // through, so each case gets a new one.
        held = Deferred<>();
        hold = true;
        AbortController caller;
        // QCoro tasks start running when called, so the request is already parked on held here and
        // isChanging() is true before anything is awaited.
        auto first = changer.change(u"m1"_s, u"heart"_s, caller.signal());
        EXPECT_TRUE(changer.isChanging(u"m1"_s)) << c.name;
        // Busy has to come back without entering the sender; a second request would wait on held,
        // which nobody has resolved yet.
        EXPECT_EQ(test::await(changer.change(u"m1"_s, u"heart"_s)), ReactionChangeOutcome::Busy) << c.name;
        reply = c.reply;
        if (c.abort)
            caller.abort();
        else
            held.resolve();
        if (c.outcome) {
            EXPECT_EQ(test::await(std::move(first)), *c.outcome) << c.name;
        } else if (c.abort) {
            EXPECT_THROW(test::await(std::move(first)), AbortError) << c.name;
        } else {
            EXPECT_THROW(test::await(std::move(first)), ReactionChangeError) << c.name;
        }
        EXPECT_FALSE(changer.isChanging(u"m1"_s)) << c.name;
        EXPECT_EQ(calls.size(), 1) << c.name << ": the second tap sent nothing";
        // Lets the follow-up answer at once. Its success shows that the message was released after
        // a failure or an abort too, not just after an answer.
        hold = false;
        reply = Reply::Changed;
        EXPECT_EQ(test::await(changer.change(u"m1"_s, u"star"_s)), ReactionChangeOutcome::Added) << c.name;
    }
}

} // namespace
} // namespace plix
