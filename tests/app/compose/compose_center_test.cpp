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
        center.setMessageLookup([this](const QString &, const QString &id) -> std::optional<ImMessage> {
            ImMessage m;
            m.messageId = id;
            m.conversationId = u"c1"_s;
            m.senderParticipantId = u"p-me"_s;
            m.messageType = u"TEXT"_s;
            m.displayStatus = DisplayStatus::Normal;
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
    center.confirmUnsend(u"c1"_s, u"m1"_s);
    ASSERT_TRUE(alerts.showing());
    EXPECT_EQ(alerts.title(), u"Unsend this message?"_s);
    alerts.answer(0);
    h.settle();
    EXPECT_TRUE(h.requests.isEmpty()) << "Cancel sends nothing";

    h.fault = [](const test::SentRequest &) { return std::optional(test::SendingHarness::error(400, 43001)); };
    center.confirmUnsend(u"c1"_s, u"m1"_s);
    alerts.answer(1);
    h.settle();
    EXPECT_EQ(toastTexts(), QStringList{u"Messages older than 2 minutes can't be unsent"_s});
}

TEST_F(ComposeDialogsTest, ASendRequestIsSentOnceWithTheQuietAgentsMentionInFront) {
    QString agent = u"Octo"_s;
    center.setQuietAgent([&](const QString &) { return agent; });
    [[maybe_unused]] auto account = h.sender->setAccount(u"https://api.test|u1"_s);
    h.settle();
    drafts.requestSend(u"c1"_s, u"start the notebook"_s);
    EXPECT_TRUE(center.sendRequested(u"c2"_s).isEmpty()) << "another conversation's request";
    EXPECT_FALSE(center.sendRequested(u"c1"_s).isEmpty());
    EXPECT_TRUE(center.sendRequested(u"c1"_s).isEmpty()) << "taken once";
    agent.clear();
    drafts.requestSend(u"c1"_s, u"plain"_s);
    center.sendRequested(u"c1"_s);
    drafts.requestSend(u"c1"_s, u"  "_s);
    EXPECT_TRUE(center.sendRequested(u"c1"_s).isEmpty()) << "a blank text is not sent";
    QStringList texts;
    for (const QVariant &row : center.pending(u"c1"_s))
        texts << row.toMap().value(u"text"_s).toString();
    EXPECT_EQ(texts, (QStringList{u"@Octo start the notebook"_s, u"plain"_s}));
}

TEST_F(ComposeDialogsTest, DeletingMoreThanAHundredIsRefusedBeforeAsking) {
    QStringList ids;
    for (int i = 0; i < 101; ++i)
        ids << u"m%1"_s.arg(i);
    center.confirmDelete(u"c1"_s, ids);
    EXPECT_FALSE(alerts.showing());
    EXPECT_EQ(toastTexts(), QStringList{u"You can select up to 100 messages"_s});
    center.confirmDelete(u"c1"_s, ids.mid(0, 100));
    EXPECT_TRUE(alerts.showing());
}

} // namespace
