/*
 * Drives ComposeCenter without a window, against a sending harness that supplies the clock,
 * storage, API and sender and records the requests that leave. The tests cover the Enter key rule,
 * the questions asked before unsending and deleting, send requests handed over through the drafts,
 * and the reply target. Each fixture's SetUp plugs callbacks into the center, and a test steers it
 * by changing what those callbacks return. A call's direct effects are read at once through
 * alerts, toasts, pending rows or the reply target, while anything that depends on the service's
 * answer needs h.settle() first.
 */
#include "app/features/compose/compose_center.h"

#include "app/i18n/locale_store.h"
#include "app/overlays/alert_host.h"
#include "app/overlays/toast_host.h"
#include "core/sending/chat_drafts.h"
#include "core/sending/message_actions.h"
#include "core/sending/recalled_drafts.h"
#include "core/sending/sending_harness.h"

#include <gtest/gtest.h>

using namespace plix;
using namespace Qt::StringLiterals;
using plix::app::ComposeCenter;

namespace {

TEST(ComposeCenterTest, EnterSendsOnlyWithoutShiftAndOutsideAComposition) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool composing;
        bool sends;
    };
    // The keypad's Enter arrives with KeypadModifier set, so the rule cannot simply demand that no
    // modifier is present. The fourth row is Return pressed while an input method is composing,
    // where the key belongs to the composition and must not send.
    const Case cases[] = {
        {Qt::Key_Return, Qt::NoModifier, false, true},
        {Qt::Key_Enter, Qt::KeypadModifier, false, true},
        {Qt::Key_Return, Qt::ShiftModifier, false, false},
        {Qt::Key_Return, Qt::NoModifier, true, false},
        {Qt::Key_A, Qt::NoModifier, false, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ComposeCenter::shouldSendOnEnter(c.key, int(c.modifiers), c.composing), c.sends) << c.key;
}

// Members are built in declaration order and destroyed in reverse. The initializer of center names
// all the others, so it has to stay last, and h has to stay first because recalled, actions and
// toasts are built from it.
class ComposeDialogsTest : public ::testing::Test {
protected:
    test::SendingHarness h;
    ChatDrafts drafts;
    RecalledDrafts recalled{h.clock, h.storage, [] { return u"u1"_s; }};
    MessageActions actions{{.api = h.api.get(), .context = &h.context, .drafts = &recalled}};
    app::LocaleStore locale;
    app::ToastHost toasts{h.clock};
    app::AlertHost alerts;
    ComposeCenter center{{*h.sender, actions, drafts, recalled, h.context, h.clock, toasts, alerts, locale}};

    void SetUp() override {
        locale.addTable(u"en-US"_s, {{u"compose.unsendTitle"_s, u"Unsend this message?"_s},
                                     {u"compose.unsendExpired"_s, u"Messages older than 2 minutes can't be unsent"_s},
                                     {u"compose.selectionLimit"_s, u"You can select up to 100 messages"_s}});
        // Answers for any id, so the tests here can use message ids that were never stored. The
        // message is the user's own, p-me, and in a normal state, which leaves its age as the
        // reason it cannot be unsent.
        center.setMessageLookup([this](const QString &, const QString &id) -> std::optional<ImMessage> {
            ImMessage m;
            m.messageId = id;
            m.conversationId = u"c1"_s;
            m.senderParticipantId = u"p-me"_s;
            m.messageType = u"TEXT"_s;
            m.displayStatus = DisplayStatus::Normal;
            // 121'000 ms is 121 seconds, one second past the 2 minutes that the toast text names.
            // The time is taken from the harness clock at each lookup, so the message stays 121
            // seconds old even if that clock moves on.
            m.serverReceivedAt =
                QDateTime::fromMSecsSinceEpoch(h.clock.wallMs() - 121'000, Qt::UTC).toString(Qt::ISODateWithMs);
            return m;
        });
    }
    QStringList toastTexts() const {
        QStringList out;
        for (const QVariant &t : toasts.toasts())
            out << t.toMap().value(u"text"_s).toString();
        return out;
    }
};

TEST_F(ComposeDialogsTest, UnsendAsksFirstAndSaysWhyItFailed) {
    EXPECT_FALSE(center.canUnsend(u"c1"_s, u"m1"_s)) << "121 seconds old";
    // The question is asked although canUnsend has just said no: the refusal reaches the user as a
    // toast after the service has answered, not as a missing dialog.
    center.confirmUnsend(u"c1"_s, u"m1"_s);
    ASSERT_TRUE(alerts.showing());
    EXPECT_EQ(alerts.title(), u"Unsend this message?"_s);
    // Answers go by button index: 0 is Cancel and 1, used below, confirms.
    alerts.answer(0);
    h.settle();
    EXPECT_TRUE(h.requests.isEmpty()) << "Cancel sends nothing";

    // Installed only after the cancelled round. From here requests are answered with HTTP 400 and
    // code 43001, which has to come out as the compose.unsendExpired text.
    h.fault = [](const test::SentRequest &) { return std::optional(test::SendingHarness::error(400, 43001)); };
    center.confirmUnsend(u"c1"_s, u"m1"_s);
    alerts.answer(1);
    h.settle();
    EXPECT_EQ(toastTexts(), QStringList{u"Messages older than 2 minutes can't be unsent"_s});
}

TEST_F(ComposeDialogsTest, ASendRequestIsSentOnceWithTheQuietAgentsMentionInFront) {
    QString agent = u"Octo"_s;
    // The lambda captures agent by reference, so clearing the string further down turns the
    // mention off without registering a new callback.
    center.setQuietAgent([&](const QString &) { return agent; });
    [[maybe_unused]] auto account = h.sender->setAccount(u"https://api.test|u1"_s);
    h.settle();
    drafts.requestSend(u"c1"_s, u"start the notebook"_s);
    // Asking for c2 must leave the request of c1 in place, as the next line still has to find it.
    EXPECT_TRUE(center.sendRequested(u"c2"_s).isEmpty()) << "another conversation's request";
    EXPECT_FALSE(center.sendRequested(u"c1"_s).isEmpty());
    EXPECT_TRUE(center.sendRequested(u"c1"_s).isEmpty()) << "taken once";
    agent.clear();
    drafts.requestSend(u"c1"_s, u"plain"_s);
    center.sendRequested(u"c1"_s);
    drafts.requestSend(u"c1"_s, u"  "_s);
    EXPECT_TRUE(center.sendRequested(u"c1"_s).isEmpty()) << "a blank text is not sent";
    QStringList texts;
    // Nothing has settled since the sends, so both texts are still pending. The first gained
    // "@Octo " in front, the second was sent after agent was cleared and stays as typed, and the
    // blank one left no row.
    for (const QVariant &row : center.pending(u"c1"_s))
        texts << row.toMap().value(u"text"_s).toString();
    EXPECT_EQ(texts, (QStringList{u"@Octo start the notebook"_s, u"plain"_s}));
}

TEST_F(ComposeDialogsTest, DeletingMoreThanAHundredIsRefusedBeforeAsking) {
    QStringList ids;
    // Makes m0 to m100, which is 101 ids and one over the limit. The call with mid(0, 100) passes
    // m0 to m99, exactly the limit, and must get its question.
    for (int i = 0; i < 101; ++i)
        ids << u"m%1"_s.arg(i);
    center.confirmDelete(u"c1"_s, ids);
    EXPECT_FALSE(alerts.showing());
    EXPECT_EQ(toastTexts(), QStringList{u"You can select up to 100 messages"_s});
    center.confirmDelete(u"c1"_s, ids.mid(0, 100));
    EXPECT_TRUE(alerts.showing());
}

// A conversation whose cache knows three messages: Bo's, the user's own and
// one Bo unsent; the island allows quotes unless told otherwise.
class ComposeReplyTest : public ::testing::Test {
protected:
    test::SendingHarness h;
    ChatDrafts drafts;
    RecalledDrafts recalled{h.clock, h.storage, [] { return u"u1"_s; }};
    MessageActions actions{{.api = h.api.get(), .context = &h.context, .drafts = &recalled}};
    app::LocaleStore locale;
    app::ToastHost toasts{h.clock};
    app::AlertHost alerts;
    ComposeCenter center{{*h.sender, actions, drafts, recalled, h.context, h.clock, toasts, alerts, locale}};
    // The lookup and the rules set in SetUp read known, quotesAllowed and group at the moment they
    // are called, so a test changes the conversation by editing these fields. An edit to known
    // takes effect on a target already set only once messagesChanged is called.
    QHash<QString, ImQuotedMessage> known;
    bool quotesAllowed = true;
    bool group = true;
    // One conversation id for each replyTargetChanged signal, in order.
    QStringList changes;

    // Leaves senderDisplayName unset, so a name shown for the quote has to come from the
    // participants.
    static ImQuotedMessage quote(const QString &id, const QString &sender, const QString &preview,
                                 QuoteState state = QuoteState::Available) {
        ImQuotedMessage q;
        q.messageId = id;
        q.senderParticipantId = sender;
        q.messageType = u"TEXT"_s;
        q.quoteState = state;
        q.contentPreview = preview;
        return q;
    }

    void SetUp() override {
        locale.addTable(u"en-US"_s, {{u"composeReply.you"_s, u"You"_s}});
        // The line break in Bo's text is deliberate: the preview must fold it into a single line.
        known = {{u"m-bo"_s, quote(u"m-bo"_s, u"p-bo"_s, u"see you\nat noon"_s)},
                 {u"m-me"_s, quote(u"m-me"_s, u"p-me"_s, u"mine"_s)},
                 {u"m-gone"_s, quote(u"m-gone"_s, u"p-bo"_s, {}, QuoteState::Recalled)}};
        center.setQuoteLookup([this](const QString &, const QString &id) -> std::optional<ImQuotedMessage> {
            return known.contains(id) ? std::optional(known.value(id)) : std::nullopt;
        });
        center.setQuoteRules([this](const QString &) { return quotesAllowed; }, [this](const QString &) { return group; });
        center.setParticipants([](const QString &) -> std::optional<ImParticipantList> {
            ImParticipantItem bo{.participantId = u"p-bo"_s, .participantType = u"USER"_s, .displayName = u"Bo"_s};
            ImParticipantItem me{.participantId = u"p-me"_s, .participantType = u"USER"_s, .displayName = u"Ava"_s};
            // The first value, p-me, marks which participant is the user. That is why a reply to
            // m-me is labelled "You" and not "Ava".
            return ImParticipantList{u"p-me"_s, {bo, me}};
        });
        QObject::connect(&center, &ComposeCenter::replyTargetChanged, [this](const QString &id) { changes << id; });
        [[maybe_unused]] auto account = h.sender->setAccount(u"https://api.test|u1"_s);
        h.settle();
    }
};

TEST_F(ComposeReplyTest, OnlyAvailableMessagesOfAnIslandThatAllowsQuotesCanBeRepliedTo) {
    EXPECT_TRUE(center.canReply(u"c1"_s, u"m-bo"_s));
    EXPECT_TRUE(center.canReply(u"c1"_s, u"m-me"_s)) << "one's own messages too";
    EXPECT_FALSE(center.canReply(u"c1"_s, u"m-gone"_s)) << "unsent";
    EXPECT_FALSE(center.canReply(u"c1"_s, u"m-unknown"_s)) << "not in the cache (an unsent echo)";
    EXPECT_FALSE(center.setReplyTarget(u"c1"_s, u"m-gone"_s));
    quotesAllowed = false;
    EXPECT_FALSE(center.canReply(u"c1"_s, u"m-bo"_s)) << "the island does not allow quotes";
    // Neither the questions nor the refused setReplyTarget may announce a change.
    EXPECT_TRUE(changes.isEmpty());
}

TEST_F(ComposeReplyTest, TheTargetShowsItsSenderAndOneLineAndMentionsOnlySomeoneElseInAGroup) {
    ASSERT_TRUE(center.setReplyTarget(u"c1"_s, u"m-bo"_s));
    const QVariantMap target = center.replyTarget(u"c1"_s);
    EXPECT_EQ(target.value(u"messageId"_s), u"m-bo"_s);
    EXPECT_EQ(target.value(u"senderName"_s), u"Bo"_s);
    EXPECT_EQ(target.value(u"preview"_s), u"see you at noon"_s);
    // A mention needs both a group and a sender other than the user. The two cases below take away
    // one condition each and expect an empty label.
    EXPECT_EQ(target.value(u"mentionLabel"_s), u"Bo"_s);
    EXPECT_TRUE(center.replyTarget(u"c2"_s).isEmpty()) << "per conversation";

    ASSERT_TRUE(center.setReplyTarget(u"c1"_s, u"m-me"_s));
    EXPECT_EQ(center.replyTarget(u"c1"_s).value(u"senderName"_s), u"You"_s);
    EXPECT_EQ(center.replyTarget(u"c1"_s).value(u"mentionLabel"_s), QString()) << "nobody mentions themselves";
    group = false;
    ASSERT_TRUE(center.setReplyTarget(u"c1"_s, u"m-bo"_s));
    EXPECT_EQ(center.replyTarget(u"c1"_s).value(u"mentionLabel"_s), QString()) << "mentions are for groups";
}

TEST_F(ComposeReplyTest, ASendQuotesTheTargetAloneAndClearsIt) {
    center.send(u"c1"_s, u"queued"_s);
    ASSERT_TRUE(center.setReplyTarget(u"c1"_s, u"m-bo"_s));
    const QString id = center.send(u"c1"_s, u"@Bo yes"_s);
    ASSERT_FALSE(id.isEmpty());
    // The target is gone as soon as send returns, before anything has settled, so a following text
    // cannot quote it by accident.
    EXPECT_TRUE(center.replyTarget(u"c1"_s).isEmpty());
    EXPECT_TRUE(center.send(u"c1"_s, u"   "_s).isEmpty());
    h.settle();
    // Three sends give two requests, since the blank one returned an empty id and queued nothing.
    ASSERT_EQ(h.requests.size(), 2) << "the waiting text leaves first, the reply alone after it";
    EXPECT_EQ(h.requests[0].texts(), QStringList{u"queued"_s});
    EXPECT_EQ(h.requests[1].path, u"send"_s);
    EXPECT_EQ(h.requests[1].messages.first().value(u"quotedMessageId"_s).toString(), u"m-bo"_s);

    // The echo shows the quote until the service's copy comes.
    h.hold();
    ASSERT_TRUE(center.setReplyTarget(u"c1"_s, u"m-bo"_s));
    center.send(u"c1"_s, u"again"_s);
    const QList<PendingMessage> echoes = h.sender->pending(u"c1"_s);
    // The earlier texts were accepted when the harness settled, so only "again" is pending here.
    ASSERT_EQ(echoes.size(), 1);
    ASSERT_TRUE(echoes.first().echo.quotedMessage);
    EXPECT_EQ(echoes.first().echo.quotedMessage->senderDisplayName, u"Bo"_s);
    EXPECT_EQ(echoes.first().echo.quotedMessage->contentPreview, u"see you at noon"_s);
}

TEST_F(ComposeReplyTest, TheTargetGoesWhenItsMessageIsUnsentOrDeletedAndWhenTheChatCloses) {
    ASSERT_TRUE(center.setReplyTarget(u"c1"_s, u"m-bo"_s));
    center.messagesChanged(u"c1"_s);
    EXPECT_FALSE(center.replyTarget(u"c1"_s).isEmpty()) << "still there";
    known[u"m-bo"_s].quoteState = QuoteState::Recalled;
    center.messagesChanged(u"c1"_s);
    EXPECT_TRUE(center.replyTarget(u"c1"_s).isEmpty());

    ASSERT_TRUE(center.setReplyTarget(u"c1"_s, u"m-me"_s));
    known[u"m-me"_s].quoteState = QuoteState::Unavailable; // deleted for me
    center.messagesChanged(u"c1"_s);
    EXPECT_TRUE(center.replyTarget(u"c1"_s).isEmpty());

    // Bo's message was marked recalled above and would be refused as a target, so it is made
    // available again first.
    known[u"m-bo"_s].quoteState = QuoteState::Available;
    ASSERT_TRUE(center.setReplyTarget(u"c1"_s, u"m-bo"_s));
    center.chatClosed(u"c1"_s);
    EXPECT_TRUE(center.replyTarget(u"c1"_s).isEmpty());
    // Three targets set and three cleared make six signals. The first messagesChanged, which found
    // the message still available, adds none.
    EXPECT_EQ(changes, (QStringList{u"c1"_s, u"c1"_s, u"c1"_s, u"c1"_s, u"c1"_s, u"c1"_s}));
}

} // namespace
