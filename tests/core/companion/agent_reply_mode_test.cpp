/*
 * Checks the switch between the reply modes MENTION_ONLY and FREE, and the text change that
 * belongs to the quiet one. The first test drives toggleAgentReplyMode against a fake API which,
 * at the moment of the call, asks a hook what the list shows, so a change made before the answer
 * can be told from one made after it. The second test feeds plain strings to wakeAgentIfPassive
 * and needs no fake.
 */
#include "core/companion/agent_reply_mode.h"

#include "core/companion/island_agent_api.h"
#include "core/errors/error.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace plix;
using namespace plix::test;
using namespace Qt::StringLiterals;

namespace {

class FakeAgentApi final : public IslandAgentApi {
public:
    bool fail = false;
    QStringList calls;
    // Filled from the shown hook inside the call itself. It stays empty both when nothing was
    // shown yet and when no call was made.
    QStringList shownDuringCall;
    std::function<QStringList()> shown;

    QCoro::Task<> updateReplyMode(QString spaceNo, QString mode, std::optional<QString> key, AbortSignal) override {
        // A missing key is written as "-", so "s1 FREE -" proves that no key was passed at all.
        calls << spaceNo + u' ' + mode + u' ' + key.value_or(u"-"_s);
        if (shown)
            shownDuringCall = shown();
        // Thrown only after the call and the snapshot are recorded, so a refused call can still be
        // checked in full.
        if (fail)
            throw Error(u"Refused"_s, u"no"_s);
        co_return;
    }
    QCoro::Task<AgentPersonaList> listPersonas(QString, AbortSignal) override { co_return {}; }
    QCoro::Task<AgentPersonaUpdate> updatePersona(QString, QString, QString, std::optional<QString>,
                                                  AbortSignal) override {
        co_return {};
    }
    QCoro::Task<> updateProfile(QString, QString, std::optional<QString>, AbortSignal) override { co_return; }
    QCoro::Task<QString> createDirectAi(QString, AbortSignal) override { co_return QString(); }
};

TEST(AgentReplyMode, ToggleShowsAtOnceAndRollsBack) {
    struct Case {
        const char *name;
        QString from;
        bool crossRegion, fail, canWrite;
        ReplyModeOutcome outcome;
        QStringList shownDuringCall; // what the list showed while the call ran
        // The whole sequence, not just the last mode: a rollback from MENTION_ONLY reads as
        // MENTION_ONLY, then FREE.
        QStringList shownAfter;
        QString call; // empty: none
        int syncs;
    } cases[] = {
        {"to quiet", u"FREE"_s, false, false, true, ReplyModeOutcome::Quiet, {u"MENTION_ONLY"_s}, {u"MENTION_ONLY"_s},
         u"s1 MENTION_ONLY -"_s, 1},
        {"to free", u"MENTION_ONLY"_s, false, false, true, ReplyModeOutcome::Free, {u"FREE"_s}, {u"FREE"_s},
         u"s1 FREE -"_s, 1},
        {"refused: the old mode comes back", u"FREE"_s, false, true, true, ReplyModeOutcome::Failed,
         {u"MENTION_ONLY"_s}, {u"MENTION_ONLY"_s, u"FREE"_s}, u"s1 MENTION_ONLY -"_s, 0},
        {"cross-region: a key and no change until the answer", u"FREE"_s, true, false, true, ReplyModeOutcome::Quiet,
         {}, {u"MENTION_ONLY"_s}, u"s1 MENTION_ONLY key-1"_s, 1},
        {"cross-region refused: nothing shown", u"FREE"_s, true, true, true, ReplyModeOutcome::Failed, {}, {},
         u"s1 MENTION_ONLY key-1"_s, 0},
        {"without the capability", u"FREE"_s, false, false, false, ReplyModeOutcome::Refused, {}, {}, {}, 0},
    };
    for (const Case &c : cases) {
        FakeAgentApi api;
        api.fail = c.fail;
        QStringList shown;
        int syncs = 0;
        api.shown = [&] { return shown; };
        // Every mode shown is appended to the list. The key is a constant, so "key-1" in a
        // recorded call can only have come from this function.
        AgentReplyModeDeps deps{&api, [&](const QString &, const QString &mode) { shown << mode; },
                                [] { return u"key-1"_s; }, [&] { ++syncs; }};
        const auto outcome = await(toggleAgentReplyMode(deps, {u"s1"_s, c.from, c.crossRegion, c.canWrite}, {}));
        EXPECT_EQ(outcome, c.outcome) << c.name;
        EXPECT_EQ(api.shownDuringCall, c.shownDuringCall) << c.name;
        EXPECT_EQ(shown, c.shownAfter) << c.name;
        EXPECT_EQ(api.calls, c.call.isEmpty() ? QStringList() : QStringList{c.call}) << c.name;
        EXPECT_EQ(syncs, c.syncs) << c.name;
    }
}

TEST(AgentReplyMode, QuietModeWakesTheAgent) {
    struct Case {
        QString text, mode, expected;
    } cases[] = {
        {u"water the plants"_s, u"MENTION_ONLY"_s, u"@Mochi water the plants"_s},
        {u"@Mochi water the plants"_s, u"MENTION_ONLY"_s, u"@Mochi water the plants"_s},
        {u"@Mochi"_s, u"MENTION_ONLY"_s, u"@Mochi "_s},
        {u"water the plants"_s, u"FREE"_s, u"water the plants"_s},
        {u"  "_s, u"MENTION_ONLY"_s, u"  "_s},
    };
    // The name goes in with a space on either side, yet the expected texts hold "@Mochi " with one
    // space after it, so the name has to be trimmed first. A blank text must come back unchanged,
    // with no mention added.
    for (const Case &c : cases)
        EXPECT_EQ(wakeAgentIfPassive(c.text, u" Mochi "_s, c.mode), c.expected) << c.text.toStdString();
}

} // namespace
