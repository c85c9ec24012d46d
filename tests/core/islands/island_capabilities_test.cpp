/*
 * Checks which island a conversation belongs to and what that island lets the user do there. Cards
 * are read into facts, a conversation id is resolved against those facts and a stored ownership
 * map, and the resulting ownership answers questions about capabilities, sends and favorites. The
 * gate at the end joins these steps and adds toasts for refusals. Most tests are tables of cases
 * over the same three islands, so a change to one of those cards can move results in several
 * tests.
 */
#include "core/islands/island_capability_gate.h"
#include "core/session/space_cards.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

using Cap = IslandCapability;

// Text that does not parse gives an empty object and no error, so a typo in a card shows up only
// as missing facts.
QJsonObject card(const char *json) {
    return QJsonDocument::fromJson(json).object();
}

// An ordinary island, a listed (cross-region) one with a private AI chat,
// and a listed collaboration group.
const QList<IslandFacts> kIslands = islandFactsFromCards({
    card(R"({"spaceNo":"s-home","status":"MATCHED","group":{"conversationId":"g-home"},
             "directAi":{"conversationId":"ai-home"}})"),
    card(R"({"spaceNo":"s-far","status":"MATCHED","group":{"conversationId":"g-far"},
             "directAi":{"conversationId":"ai-far"},"remote":true,"capabilitiesVersion":3,
             "capabilities":["group_chat","text","quote","direct_ai","image","favorite","not_yet_known"]})"),
    card(R"({"spaceNo":"s-team","status":"MATCHED","group":{"conversationId":"g-team"},
             "collaborationGroup":{"groupNo":"G1"},"capabilities":["text","photo","notebook"]})"),
});
// No card mentions this chat, so the map is the only way to reach its island.
const QHash<QString, QString> kOwnership{{u"ai-hidden"_s, u"s-far"_s}};

// Shorthand for a list that has loaded without an error, which is what the false stands for.
IslandOwnership owner(const QString &id) {
    return resolveIslandOwnership(kIslands, false, id, kOwnership);
}

TEST(IslandOwnership, ResolvesByConversationPrivateChatIslandNumberOrTheOwnershipMap) {
    const struct {
        // An absent list means nothing has loaded yet; the error flag then tells Failed from
        // Unloaded.
        std::optional<QList<IslandFacts>> groups;
        bool error;
        QString id;
        IslandOwnershipStatus status;
        QString spaceNo;
        bool privateChat;
    } cases[] = {
        {std::nullopt, false, u"g-far"_s, IslandOwnershipStatus::Unloaded, {}, false},
        {std::nullopt, true, u"g-far"_s, IslandOwnershipStatus::Failed, {}, false},
        {kIslands, false, u"nowhere"_s, IslandOwnershipStatus::Unknown, {}, false},
        {kIslands, false, u""_s, IslandOwnershipStatus::Unknown, {}, false},
        {kIslands, false, u"ai-home"_s, IslandOwnershipStatus::Ordinary, u"s-home"_s, false},
        {kIslands, false, u"g-far"_s, IslandOwnershipStatus::Listed, u"s-far"_s, false},
        {kIslands, false, u"s-far"_s, IslandOwnershipStatus::Listed, u"s-far"_s, false},
        {kIslands, false, u"ai-far"_s, IslandOwnershipStatus::Listed, u"s-far"_s, true},
        {kIslands, false, u"ai-hidden"_s, IslandOwnershipStatus::Listed, u"s-far"_s, true},
        {kIslands, false, u"g-team"_s, IslandOwnershipStatus::Listed, u"s-team"_s, false},
    };
    // The id is printed with each failure because the rows share the same three checks. Note that
    // ai-home is an ordinary island's AI chat and does not count as a private chat, while ai-far
    // does. The chat known only from the map, ai-hidden, counts as one too.
    for (const auto &c : cases) {
        const IslandOwnership ownership = resolveIslandOwnership(c.groups, c.error, c.id, kOwnership);
        EXPECT_EQ(ownership.status, c.status) << qPrintable(c.id);
        EXPECT_EQ(ownership.island.spaceNo, c.spaceNo) << qPrintable(c.id);
        EXPECT_EQ(ownership.privateChat, c.privateChat) << qPrintable(c.id);
    }
}

TEST(IslandCapability, AnswersFollowTheIslandsListAndWhereTheConversationIs) {
    // With no list loaded even g-far, which is a listed island in the cards, gets only the
    // baseline answers.
    const IslandOwnership unloaded = resolveIslandOwnership(std::nullopt, false, u"g-far"_s, {});
    const struct {
        IslandOwnership ownership;
        Cap capability;
        bool allowed;
    } cases[] = {
        // Before the list loads: the baseline only.
        {unloaded, Cap::Text, true},
        {unloaded, Cap::Quote, true},
        {unloaded, Cap::Image, false},
        {resolveIslandOwnership(std::nullopt, true, u"x"_s, {}), Cap::Recall, true},
        // Ordinary and unknown islands allow everything.
        {owner(u"g-home"_s), Cap::OysterGame, true},
        {owner(u"nowhere"_s), Cap::Video, true},
        // Listed: only what is listed; unknown names are ignored.
        {owner(u"g-far"_s), Cap::Image, true},
        {owner(u"g-far"_s), Cap::Video, false},
        // The private AI chat of a listed island: direct_ai, and text when listed too.
        {owner(u"ai-far"_s), Cap::DirectAi, true},
        {owner(u"ai-far"_s), Cap::Text, true},
        {owner(u"ai-far"_s), Cap::Image, false},
        {owner(u"ai-far"_s), Cap::Quote, false},
        // Collaboration groups read write capabilities as their read form.
        {owner(u"g-team"_s), Cap::PhotoWrite, true},
        {owner(u"g-team"_s), Cap::NotebookWrite, true},
        {owner(u"g-team"_s), Cap::ReminderWrite, false},
    };
    // The private chat rows are narrower than their island: s-far lists image and quote, but
    // ai-far refuses both. For s-team the card says "photo", and that is enough for PhotoWrite,
    // while ReminderWrite fails because no form of reminder is listed.
    for (const auto &c : cases) {
        EXPECT_EQ(islandCapability(c.ownership, c.capability), c.allowed)
            << qPrintable(c.ownership.island.spaceNo) << " " << qPrintable(islandCapabilityName(c.capability).toString());
    }

    // A private chat whose island lists text but not direct_ai allows nothing.
    const auto noDirect = islandFactsFromCards({card(
        R"({"spaceNo":"s","status":"X","group":{"conversationId":"g"},"directAi":{"conversationId":"ai"},"capabilities":["text"]})")});
    // Text is in the list, but in a private chat it counts only together with direct_ai, so the
    // answer is no.
    EXPECT_FALSE(islandCapability(resolveIslandOwnership(noDirect, false, u"ai"_s, {}), Cap::Text));
    // A remote island without a list allows nothing.
    const auto bare = islandFactsFromCards({card(R"({"spaceNo":"s","status":"X","remote":true})")});
    // The card of s-home has no list either and allows everything. Here the remote flag turns a
    // missing list into one that grants nothing.
    EXPECT_FALSE(islandCapability(resolveIslandOwnership(bare, false, u"s"_s, {}), Cap::Text));
}

TEST(IslandCapability, NamesFollowTheServicesOrder) {
    // A new capability has to change this number too, which makes a one-sided edit of the name
    // table fail here.
    ASSERT_EQ(ISLAND_CAPABILITIES.size(), 40u);
    // The index is cast straight to the enum, so the names and the enum values must stay in the
    // same order. A name inserted in the middle of only one of them shifts those after it.
    for (int i = 0; i < kIslandCapabilityCount; ++i)
        EXPECT_EQ(islandCapabilityFromName(ISLAND_CAPABILITIES[i]), Cap(i));
    EXPECT_EQ(islandCapabilityName(Cap::RandomStickerDice), u"random_sticker.dice");
    EXPECT_EQ(islandCapabilityName(Cap::OysterGame), u"oyster_game");
    EXPECT_EQ(islandCapabilityFromName(u"teleport"), std::nullopt);
}

TEST(IslandSendBlock, NeedsEveryPartsCapabilityAndLimitsListedIslandsTo4000CodePoints) {
    const QString emoji = u"\U0001F419"_s; // two UTF-16 units, one code point
    // This is 8000 UTF-16 units but 4000 code points, so a limit that counted QString::size()
    // would refuse it wrongly. One more letter makes 4001 code points and goes over.
    const QString atLimit = emoji.repeated(4000);
    const QString overLimit = atLimit + u"x"_s;
    const IslandOwnership unloaded = resolveIslandOwnership(std::nullopt, false, u"g"_s, {});
    // The flag in the content brings in the quote capability. With it set, the text passes before
    // the list loads, where Quote is in the baseline, and is refused in ai-far, where Text is
    // allowed but Quote is not. The last row has 8002 code points and still passes, as the limit
    // does not touch ordinary islands.
    const struct {
        IslandOwnership ownership;
        IslandSendContent content;
        std::optional<IslandSendBlock> block;
    } cases[] = {
        {unloaded, {u"hi"_s, true, {}}, std::nullopt},
        {unloaded, {{}, false, {Cap::Image}}, IslandSendBlock::Unsupported},
        {owner(u"g-far"_s), {atLimit, false, {Cap::Image}}, std::nullopt},
        {owner(u"g-far"_s), {overLimit, false, {}}, IslandSendBlock::TextTooLong},
        {owner(u"g-far"_s), {u"hi"_s, false, {Cap::Voice}}, IslandSendBlock::Unsupported},
        {owner(u"ai-far"_s), {u"hi"_s, true, {}}, IslandSendBlock::Unsupported},
        {owner(u"g-home"_s), {overLimit + overLimit, true, {Cap::Video}}, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(islandSendBlock(c.ownership, c.content), c.block) << c.content.text.size();
}

TEST(IslandFavorites, OnlyTextCrossesRegionsAndIsCheckedLikeASend) {
    // The second argument says whether the message crosses regions: an image may be kept as a
    // favorite within a region but not across, while text may be in both cases.
    EXPECT_TRUE(canFavoriteIslandMessage(u"IMAGE", false));
    EXPECT_FALSE(canFavoriteIslandMessage(u"IMAGE", true));
    EXPECT_TRUE(canFavoriteIslandMessage(u"TEXT", true));

    const QString tooLong = u"x"_s.repeated(4001);
    // The item carries an optional text and a second string behind it. With "hello" present the
    // 4001 letters behind it are ignored; without it they are measured and refused as too long.
    // The image row for g-far is refused although that island lists both image and favorite,
    // because only text may cross regions.
    const struct {
        IslandOwnership ownership;
        IslandFavoriteItem item;
        std::optional<IslandSendBlock> block;
    } cases[] = {
        {owner(u"g-home"_s), {u"IMAGE"_s, std::nullopt, {}}, std::nullopt},
        {owner(u"g-far"_s), {u"IMAGE"_s, std::nullopt, {}}, IslandSendBlock::Unsupported},
        {owner(u"g-far"_s), {u"TEXT"_s, u"hello"_s, tooLong}, std::nullopt},
        {owner(u"g-far"_s), {u"TEXT"_s, std::nullopt, tooLong}, IslandSendBlock::TextTooLong},
        {owner(u"g-team"_s), {u"TEXT"_s, u"hi"_s, {}}, IslandSendBlock::Unsupported}, // no favorite listed
    };
    for (const auto &c : cases)
        EXPECT_EQ(islandFavoriteSendBlock(c.ownership, c.item), c.block) << qPrintable(c.item.itemType);
    EXPECT_TRUE(isCrossRegionIsland(owner(u"g-far"_s)));
    // The team island has a capability list but no remote flag, so being listed does not by itself
    // mean being in another region.
    EXPECT_FALSE(isCrossRegionIsland(owner(u"g-team"_s)));
}

TEST(CapabilityForRoute, MatchesWholePathSegments) {
    // The near misses matter most: "/notebooks" and "/game/hostile" start with known routes but do
    // not end at a segment border. Query, fragment and a closing slash do not disturb a match, and
    // "/oyster" alone needs nothing although "/oyster/farm" does.
    const struct {
        const char16_t *path;
        std::optional<Cap> needed;
    } cases[] = {
        {u"/notebook", Cap::Notebook},
        {u"/notebook/n1/", Cap::Notebook},
        {u"/notebook?tab=all#top", Cap::Notebook},
        {u"/notebooks", std::nullopt},
        {u"/divination/", Cap::Metaphysics},
        {u"/nbti", Cap::Nbti},
        {u"/oyster/farm", Cap::OysterGame},
        {u"/oyster", std::nullopt},
        {u"/game/host", Cap::Game},
        {u"/game/hostile", std::nullopt},
        {u"/", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(capabilityForRoute(c.path), c.needed) << QString::fromUtf16(c.path).toStdString();
}

TEST(RenderingCapabilities, OnlyRenderingFlagsCountAndAnAbsentListHasThemAll) {
    const IslandCapabilitySet textOnly{Cap::Text};
    const IslandCapabilitySet withImage{Cap::Text, Cap::Image};
    EXPECT_TRUE(renderingCapabilitiesChanged(textOnly, withImage));
    // Notebook differs between the sets but does not affect how messages are drawn, so this is no
    // change.
    EXPECT_FALSE(renderingCapabilitiesChanged(textOnly, IslandCapabilitySet{Cap::Text, Cap::Notebook}));
    // An absent list stands for the full rendering set, so going from it to only text and image
    // loses some flags.
    EXPECT_TRUE(renderingCapabilitiesChanged(std::nullopt, withImage));
    EXPECT_FALSE(renderingCapabilitiesChanged(std::nullopt, kRenderingIslandCapabilities));
    EXPECT_FALSE(renderingCapabilitiesChanged(std::nullopt, std::nullopt));
}

// The island list keeps the newer capabilities whichever card arrives last.
TEST(IslandCapabilityMerge, VersionFiveIsKeptAgainstVersionThreeEitherWay) {
    const QJsonObject v3 = card(R"({"spaceNo":"s-far","status":"MATCHED","capabilitiesVersion":3,
                                    "capabilities":["text"],"reachable":false,"remote":true})");
    const QJsonObject v5 = card(R"({"spaceNo":"s-far","status":"MATCHED","capabilitiesVersion":5,
                                    "capabilities":["text","image"],"reachable":true,"remote":true})");
    // Both orders are tried because cards can arrive either way round, and the result must not
    // depend on which came last.
    for (const QJsonObject &merged : {mergeIslandCapabilities(v5, v3), mergeIslandCapabilities(v3, v5)}) {
        const IslandFacts facts = islandFactsFromCard(merged);
        EXPECT_EQ(facts.capabilitiesVersion, 5);
        EXPECT_EQ(facts.capabilities, (IslandCapabilitySet{Cap::Text, Cap::Image}));
        // The reachable flag follows the newer version as well: version 3 says false, and that
        // must not win even when it is the second argument.
        EXPECT_EQ(facts.reachable, true);
        EXPECT_TRUE(islandCapability(resolveIslandOwnership(QList{facts}, false, u"s-far"_s, {}), Cap::Image));
    }
}

TEST(IslandCapabilityGate, RefusalsShowOneToastAndFlagsChangeOnlyWithTheAnswers) {
    IslandListSnapshot list;
    QStringList toasts;
    // The gate asks for the list through the callback, so the change to the local list below
    // reaches it without building a new gate.
    const IslandCapabilityGate gate([&] { return list; }, [&](const QString &key) { toasts << key; });

    // Plain text is in the baseline, so it may be sent before the list loads and shows no toast.
    EXPECT_TRUE(gate.requireIslandSend(u"g-far"_s, {u"hi"_s, false, {}}));
    EXPECT_FALSE(gate.requireIslandCapability(u"g-far"_s, Cap::Notebook)); // not loaded yet
    // The flags hold one character for each capability, "1" where it is allowed. Taken before the
    // list loads, they count the six of the baseline.
    const QString before = gate.islandCapabilityFlags(u"g-far"_s);
    EXPECT_EQ(before.size(), kIslandCapabilityCount);
    EXPECT_EQ(before.count(u'1'), 6);

    list.islands = kIslands;
    EXPECT_TRUE(gate.isCrossRegionGroup(u"g-far"_s));
    // The chat's island is remote, but this question is about the group conversation, and a
    // private chat is not one.
    EXPECT_FALSE(gate.isCrossRegionGroup(u"ai-far"_s));
    EXPECT_FALSE(gate.requireIslandCapability(u"g-far"_s, Cap::Video));
    EXPECT_FALSE(gate.requireIslandSend(u"g-far"_s, {u"x"_s.repeated(4001), false, {}}));
    EXPECT_TRUE(gate.requireIslandCapability(u"g-home"_s, Cap::Video));
    // One toast for each of the three refusals above, in order: Notebook before loading, Video
    // after it, then the 4001 letters. The allowed calls add none.
    EXPECT_EQ(toasts, (QStringList{u"island.unsupported"_s, u"island.unsupported"_s, u"island.textTooLong"_s}));
    EXPECT_NE(gate.islandCapabilityFlags(u"g-far"_s), before);
    // The conversation id and the island number lead to the same island, so their flags are equal.
    EXPECT_EQ(gate.islandCapabilityFlags(u"g-far"_s), gate.islandCapabilityFlags(u"s-far"_s));
}

} // namespace
} // namespace plix
