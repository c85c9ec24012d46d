/*
 * Checks how people are named in a chat, from the picker list to the text in the composer. Sorted,
 * labelled participants give the labels that are then found in typed text, inserted, deleted as a
 * unit and swapped when the quoted person changes. Offsets count QString units, and a mention's
 * span includes its at sign.
 */
#include "core/sending/mentions.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace plix;
using namespace Qt::StringLiterals;

namespace {

TEST(MentionsTest, PickerOrderFollowsPinyinWithLatinFirstAndNumbersInOrder) {
    QStringList names{u"张伟"_s, u"bob"_s, u"Émile"_s, u"阿强"_s, u"user10"_s, u"user9"_s, u"123"_s, u"Alice"_s};
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return compareDisplayNames(a, b) < 0; });
    // 阿 is "a", 张 "zhang"; é sorts as e; "123" does not start with A-Z.
    EXPECT_EQ(names, (QStringList{u"阿强"_s, u"Alice"_s, u"bob"_s, u"Émile"_s, u"user9"_s, u"user10"_s, u"张伟"_s,
                                  u"123"_s}));
    EXPECT_EQ(compareDisplayNames(u"ÁLICE"_s, u"alice"_s), 0) << "case and accents do not order names";
}

TEST(MentionsTest, MentionablesLeaveOutTheUserAndSystemAndNameEveryoneElse) {
    ImParticipantList list;
    list.myParticipantId = u"p-me"_s;
    // The first two drop out, one by its own id and one by type. A blank name counts as missing:
    // the agent gets a fixed label, a user falls back to personNo and then to "Member".
    list.participants = {
        {.participantId = u"p-me"_s, .participantType = u"USER"_s, .displayName = u"Me"_s},
        {.participantId = u"p-sys"_s, .participantType = u"SYSTEM"_s},
        {.participantId = u"p-ai"_s, .participantType = u"AI_AGENT"_s, .displayName = u"  "_s},
        {.participantId = u"p-b"_s, .participantType = u"USER"_s, .displayName = u"Ben"_s},
        {.participantId = u"p-n"_s, .participantType = u"USER"_s, .personNo = u"P123"_s},
        {.participantId = u"p-x"_s, .participantType = u"USER"_s},
    };
    QStringList shown;
    for (const Mentionable &m : mentionables(list))
        shown << m.label + (m.agent ? u" (AI)"_s : QString());
    EXPECT_EQ(shown, (QStringList{u"Ben"_s, u"Member"_s, u"P123"_s, u"Zuvo (AI)"_s}));
}

TEST(MentionsTest, TypingDeletingAndQuotingMentions) {
    const QStringList labels{u"Ann"_s, u"Ann Lee"_s, u"Bo"_s};
    struct Split {
        QString text;
        QList<QPair<qsizetype, qsizetype>> spans;
    };
    // The longest label wins: at offset 3 "@Ann Lee" gives length 8, not the 4 of "@Ann". Word
    // borders do not matter, so "mail@Bob" yields "@Bo".
    for (const Split &c : QList<Split>{{u"hi @Ann Lee and ＠Bo!"_s, {{3, 8}, {16, 3}}},
                                       {u"mail@Bob"_s, {{4, 3}}},
                                       {u"@@Ann"_s, {{1, 4}}},
                                       {u"@nobody"_s, {}}}) {
        QList<QPair<qsizetype, qsizetype>> got;
        for (const MentionSpan &s : splitMentions(c.text, labels))
            got.append({s.start, s.length});
        EXPECT_EQ(got, c.spans) << c.text.toStdString();
    }

    // The result is the offset just behind the new at sign, here 3 + 1.
    EXPECT_EQ(mentionTrigger(u"hi "_s, u"hi @"_s), 4);
    EXPECT_EQ(mentionTrigger(u"hi  there"_s, u"hi @ there"_s), 4);
    EXPECT_EQ(mentionTrigger(u"hi @"_s, u"hi @x"_s), std::nullopt);
    EXPECT_EQ(mentionTrigger(u"hi @x"_s, u"hi @"_s), std::nullopt) << "only when the text grew";
    // The label and an added space go in at 4, so the cursor lands on 4 + 7 + 1 = 12, before the
    // old space.
    const ComposerEdit picked = insertMention(u"hi @ there"_s, 4, u"Ann Lee"_s);
    EXPECT_EQ(picked.text, u"hi @Ann Lee  there"_s);
    EXPECT_EQ(picked.cursor, 12);

    struct Deletion {
        QString before;
        qsizetype cursor;
        std::optional<QString> after;
    };
    // The cursor may stand inside the mention or at its end, and a space behind it goes too. In
    // "@Annie" the span of "@Ann" ends at 7, so a cursor at 8 takes nothing.
    for (const Deletion &c : QList<Deletion>{{u"hi @Ann Lee "_s, 11, u"hi "_s},
                                             {u"hi @Ann Lee"_s, 10, u"hi "_s},
                                             {u"hi @Ann "_s, 7, u"hi "_s},
                                             {u"hi @Annie"_s, 8, std::nullopt},
                                             {u"hi Ann"_s, 5, std::nullopt}}) {
        const auto edit = deleteMention(c.before, c.cursor, labels);
        EXPECT_EQ(edit ? std::optional(edit->text) : std::nullopt, c.after) << c.before.toStdString();
    }

    EXPECT_EQ(applyQuoteMention(u"hello"_s, {}, u"Bo"_s), u"@Bo hello"_s);
    EXPECT_EQ(applyQuoteMention(u"@Bo hello"_s, {}, u"Bo"_s), u"@Bo hello"_s);
    EXPECT_EQ(applyQuoteMention(u"@Bo"_s, {}, u"Bo"_s), u"@Bo "_s);
    // The second argument is the name an earlier quote put in front; it is replaced, or removed
    // with its space when the new name is empty.
    EXPECT_EQ(applyQuoteMention(u"@Bo hello"_s, u"Bo"_s, u"Ann"_s), u"@Ann hello"_s);
    EXPECT_EQ(applyQuoteMention(u"@Bo hello"_s, u"Bo"_s, {}), u"hello"_s);
}

} // namespace
