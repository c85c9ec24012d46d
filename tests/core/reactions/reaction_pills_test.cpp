/*
 * Checks how a message's reactions become the pills drawn under it: looks come from the directory
 * first and from the reaction itself otherwise, and entries with nothing to draw or no usable
 * count are left out.
 */
#include "core/reactions/reaction_pills.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// The count is a double so that a test can pass NaN. Each id doubles as the participant's name.
ImReaction reaction(const QString &type, double count, QStringList who, std::optional<QString> emoji = std::nullopt) {
    ImReaction r{.reactionTypeId = type, .count = count, .emoji = std::move(emoji)};
    for (const QString &id : who)
        r.participants.append({id, id});
    return r;
}

TEST(ReactionPills, DrawKnownTypesFromTheDirectoryAndOthersFromTheReaction) {
    ImReactionOption heart{.id = u"heart"_s, .renderType = u"unicode"_s, .label = u"heart"_s, .emoji = u"\u2764"_s};
    ImReactionOption badge{.id = u"badge"_s, .renderType = u"image"_s, .label = u"badge"_s,
                           .assetUrl = u"https://cdn.tld/b.png"_s};
    // "old" left the catalog but is still known.
    ImReactionOption old{.id = u"old"_s, .renderType = u"unicode"_s, .label = u"old"_s, .emoji = u"\u2605"_s};
    const ReactionDirectory directory{.types = {heart, badge}, .knownTypes = {heart, badge, old}};
    // Seven reactions give four pills in the same order. The directory's heart beats the "?" sent
    // with the reaction, and stranger falls back to its own emoji. Blank has neither emoji nor
    // image, and zero and nan have no positive count, so those three vanish.
    const QList<ImReaction> reactions{
        reaction(u"heart"_s, 2, {u"p-me"_s, u"p-2"_s}, u"?"_s),
        reaction(u"badge"_s, 1, {u"p-2"_s}),
        reaction(u"old"_s, 1, {u"p-2"_s}),
        reaction(u"stranger"_s, 3, {u"p-me"_s}, u"\u2600"_s),
        reaction(u"blank"_s, 1, {u"p-2"_s}),
        reaction(u"zero"_s, 0, {}, u"x"_s),
        reaction(u"nan"_s, std::numeric_limits<double>::quiet_NaN(), {}, u"x"_s),
    };
    EXPECT_EQ(reactionPills(reactions, u"p-me"_s, directory),
              (QList<ReactionPill>{
                  {.type = u"heart"_s, .emoji = u"\u2764"_s, .count = 2, .mine = true},
                  {.type = u"badge"_s, .assetUrl = u"https://cdn.tld/b.png"_s, .count = 1},
                  {.type = u"old"_s, .emoji = u"\u2605"_s, .count = 1},
                  {.type = u"stranger"_s, .emoji = u"\u2600"_s, .count = 3, .mine = true},
              }));
    EXPECT_FALSE(reactionPills(reactions, QString(), directory).first().mine) << "no participant id: nothing is mine";
}

} // namespace
} // namespace plix
