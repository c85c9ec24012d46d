#include "core/reactions/link_opener.h"

#include "core/async/deferred.h"
#include "core/errors/error.h"
#include "core/reactions/url_launcher.h"
#include "core/time/manual_clock.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

class RecordingLauncher final : public UrlLauncher {
public:
    // Records the address even when works is false, so a failed launch still counts as an attempt.
    bool openUrl(const QUrl &url) override {
        opened << url.toString();
        return works;
    }
    QStringList opened;
    bool works = true;
};

enum class Answer { Allow, Deny, Fail, Hang };

class LinkOpenerTest : public ::testing::Test {
protected:
    LinkOpener opener{{.clock = &clock,
                       .check =
                           [this](ImLinkCheck request, AbortSignal signal) -> QCoro::Task<bool> {
                               // Recorded before the answer is chosen, so checks that fail or hang
                               // are counted too.
                               checked << request.url;
                               checkedMessages << request.messageId.value_or(QString());
                               switch (answer) {
                               case Answer::Allow:
                                   co_return true;
                               case Answer::Deny:
                                   co_return false;
                               case Answer::Fail:
                                   throw Error(u"NetworkError"_s, u"down"_s);
                               case Answer::Hang:
                                   break;
                               }
                               // Nothing resolves this, so a hanging check can end only through
                               // the signal given to it.
                               Deferred<bool> never;
                               co_return co_await never.wait(signal);
                           },
                       .launcher = &launcher,
                       .trustedSuffixes = {u"trusted.tld"_s}}};

    LinkOpenOutcome open(const QString &text, const QString &messageId = {}) {
        return test::await(opener.open(text, messageId));
    }

    ManualClock clock;
    RecordingLauncher launcher;
    Answer answer = Answer::Allow;
    QStringList checked;
    QStringList checkedMessages;
};

TEST_F(LinkOpenerTest, TrustedHostsOpenWithoutACheckAndOthersOnlyWhenAllowed) {
    const struct {
        const char *name;
        QString link;
        Answer answer;
        LinkOpenOutcome outcome;
        bool checked;
    } cases[] = {
        {"trusted", u"https://www.trusted.tld/a"_s, Answer::Fail, LinkOpenOutcome::Opened, false},
        {"trusted name in the user part", u"https://trusted.tld@evil.tld"_s, Answer::Deny, LinkOpenOutcome::Refused, true},
        {"trusted name in the query", u"https://evil.tld/?trusted.tld"_s, Answer::Deny, LinkOpenOutcome::Refused, true},
        {"allowed", u"https://fine.tld/x"_s, Answer::Allow, LinkOpenOutcome::Opened, true},
        {"refused", u"https://bad.tld/x"_s, Answer::Deny, LinkOpenOutcome::Refused, true},
        {"check fails", u"https://flaky.tld/x"_s, Answer::Fail, LinkOpenOutcome::CheckFailed, true},
        {"not a web link", u"ftp://files.tld/x"_s, Answer::Allow, LinkOpenOutcome::Invalid, false},
    };
    for (const auto &c : cases) {
        answer = c.answer;
        checked.clear();
        launcher.opened.clear();
        EXPECT_EQ(open(c.link, u"m1"_s), c.outcome) << c.name;
        EXPECT_EQ(!checked.isEmpty(), c.checked) << c.name;
        EXPECT_EQ(!launcher.opened.isEmpty(), c.outcome == LinkOpenOutcome::Opened) << c.name;
    }
    // The last row is invalid and is not checked, so this message id came with the flaky.tld row.
    EXPECT_EQ(checkedMessages.last(), u"m1"_s);
}

TEST_F(LinkOpenerTest, ACheckWithoutAnswerInFifteenSecondsFailsClosedAndIsAskedAgainNextTime) {
    answer = Answer::Hang;
    // The task runs up to its first wait as soon as it is created, so the time-out is already
    // counting when the clock is moved.
    auto opening = opener.open(u"slow.tld/page"_s);
    clock.advance(kLinkCheckTimeoutMs - 1);
    // Lets pending work run one millisecond before the limit, so that an early time-out or launch
    // would show up.
    test::drainEvents();
    EXPECT_TRUE(launcher.opened.isEmpty());
    clock.advance(1);
    EXPECT_EQ(test::await(std::move(opening)), LinkOpenOutcome::CheckFailed);
    EXPECT_TRUE(launcher.opened.isEmpty());

    answer = Answer::Allow;
    EXPECT_EQ(open(u"slow.tld/page"_s), LinkOpenOutcome::Opened);
    EXPECT_EQ(checked.size(), 2) << "a time-out is not an answer to keep";
    EXPECT_EQ(launcher.opened, QStringList{u"https://slow.tld/page"_s});
}

// Three checks serve five opens. The first a.tld check fails and is not kept, the second is denied
// and kept, so the third open is refused although the service would now allow it. For b.tld one
// allowed check covers both opens.
TEST_F(LinkOpenerTest, RealAnswersAreKeptPerUrlAndFailuresAreNot) {
    answer = Answer::Fail;
    EXPECT_EQ(open(u"https://a.tld/"_s), LinkOpenOutcome::CheckFailed);
    answer = Answer::Deny;
    EXPECT_EQ(open(u"https://a.tld/"_s), LinkOpenOutcome::Refused);
    answer = Answer::Allow;
    EXPECT_EQ(open(u"https://a.tld/"_s), LinkOpenOutcome::Refused) << "the refusal is kept";
    EXPECT_EQ(open(u"https://b.tld/"_s), LinkOpenOutcome::Opened);
    EXPECT_EQ(open(u"https://b.tld/"_s), LinkOpenOutcome::Opened);
    EXPECT_EQ(checked, (QStringList{u"https://a.tld/"_s, u"https://a.tld/"_s, u"https://b.tld/"_s}));

    // Once the answers are forgotten, the same a.tld address is asked about again and now opens.
    opener.forgetAnswers();
    EXPECT_EQ(open(u"https://a.tld/"_s), LinkOpenOutcome::Opened);

    // A trusted host needs no check, so NotOpened here can come only from the launcher.
    launcher.works = false;
    EXPECT_EQ(open(u"https://trusted.tld/"_s), LinkOpenOutcome::NotOpened);
}

} // namespace
} // namespace plix
