#include "core/messages/card_message.h"
#include "core/messages/divination_cards.h"

#include "message_builders.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

CardMessagePayload cardOf(const QString &type, const std::optional<QJsonObject> &data) {
    QJsonObject card{{u"type"_s, type}, {u"version"_s, 1}};
    if (data)
        card[u"data"_s] = *data;
    const QJsonObject payload{{u"schema"_s, u"plix.card.message.v1"_s}, {u"fallbackText"_s, u"fb"_s},
                              {u"card"_s, card}, {u"extra"_s, 5}};
    return *parseCardMessagePayload(test::Rec("c", 1, message_types::Card).payload(payload));
}

TEST(CardMessage, PayloadKeepsUnknownFields) {
    const CardMessagePayload card = cardOf(u"any.type"_s, std::nullopt);
    EXPECT_EQ(card.fallbackText, u"fb"_s);
    EXPECT_EQ(card.raw.value(u"extra"_s).toInt(), 5);
    EXPECT_FALSE(card.data);
    EXPECT_FALSE(parseCardMessagePayload(test::Rec("c", 1, message_types::Card)
                                             .payload({{u"schema"_s, u"v2"_s}, {u"card"_s, QJsonObject{}}})));
    EXPECT_FALSE(parseCardMessagePayload(test::Rec("c", 1).payload(card.raw))) << "only CARD records";
}

TEST(CardMessage, TypedDataOfEachKind) {
    const QJsonObject choiceList{
        {u"title"_s, u"Pick"_s},
        {u"heroImage"_s, u"not an object"_s},
        {u"items"_s, QJsonArray{QJsonObject{{u"id"_s, u"a"_s}, {u"action"_s, QJsonObject{{u"type"_s, u"say"_s}}}}}},
        {u"firstMeetStrategyArm"_s, u"variant"_s},
        {u"materialFirstMeet"_s, QJsonObject{{u"version"_s, 1}, {u"playKey"_s, u"chess"_s}}},
        {u"collaborationFirstMeet"_s,
         QJsonObject{{u"version"_s, 1}, {u"topics"_s, QJsonArray{u"a"_s, u"b"_s}}, {u"groupNo"_s, u"g1"_s}}}};
    const auto list = parseChoiceListCard(cardOf(card_types::OnboardingChoiceList.toString(), choiceList));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->title, u"Pick"_s);
    EXPECT_FALSE(list->heroImage) << "an invalid block is absent";
    EXPECT_FALSE(list->materialFirstMeet);
    EXPECT_TRUE(list->collaborationFirstMeet);
    EXPECT_EQ(list->items->first().action->type, u"say"_s);
    EXPECT_TRUE(parseReminderRecommendationCard(cardOf(card_types::ReminderRecommendation.toString(), std::nullopt)))
        << "missing data reads as empty";
    EXPECT_FALSE(parseChoiceListCard(cardOf(card_types::GroupInvite.toString(), choiceList))) << "type must match";

    const QJsonObject invite{{u"version"_s, 1}, {u"groupNo"_s, u"  G-12  "_s}, {u"title"_s, u"Join"_s}};
    EXPECT_EQ(parseGroupInviteCard(cardOf(card_types::GroupInvite.toString(), invite))->groupNo, u"G-12"_s);
    EXPECT_FALSE(parseGroupInviteCard(cardOf(card_types::GroupInvite.toString(), std::nullopt)));
    QJsonObject longInvite = invite;
    longInvite[u"groupNo"_s] = QString(33, u'g');
    EXPECT_FALSE(parseGroupInviteCard(cardOf(card_types::GroupInvite.toString(), longInvite)));

    const QJsonObject entry{{u"feature"_s, u"divination"_s}, {u"title"_s, u"Draw"_s}};
    const auto typeOf = card_types::ProactiveOutreachFeatureEntry.toString();
    EXPECT_TRUE(parseProactiveOutreachFeatureEntryCard(cardOf(typeOf, entry)));
    EXPECT_FALSE(parseProactiveOutreachFeatureEntryCard(cardOf(typeOf, {{{u"feature"_s, u"games"_s}, {u"title"_s, u"x"_s}}})));
}

TEST(CardMessage, KnownActions) {
    struct Row {
        QJsonValue action;
        std::optional<KnownCardAction> expected;
    };
    const auto action = [](const char *type, const char *field, const char *value) {
        return QJsonObject{{u"type"_s, QString::fromLatin1(type)},
                           {u"payload"_s, QJsonObject{{QString::fromLatin1(field), QString::fromLatin1(value)}}}};
    };
    const Row rows[] = {
        {action("newPage", "link", "/notebook"), KnownCardAction{KnownCardAction::Kind::NewPage, u"/notebook"_s}},
        {action("showImage", "imageUrl", "https://i"), KnownCardAction{KnownCardAction::Kind::ShowImage, u"https://i"_s}},
        {action("say", "text", "hello"), KnownCardAction{KnownCardAction::Kind::Say, u"hello"_s}},
        {action("say", "text", ""), std::nullopt},
        {action("say", "link", "hello"), std::nullopt},
        {action("launchRocket", "text", "now"), std::nullopt},
        {QJsonValue(u"say"_s), std::nullopt},
    };
    for (const Row &row : rows)
        EXPECT_EQ(resolveCardAction(row.action), row.expected);
}

TEST(DivinationCards, QianAndTarotDraws) {
    const auto draw = [](const char *type, const QJsonArray &results) {
        const QJsonObject data{{u"input"_s, QJsonObject{{u"type"_s, QString::fromLatin1(type)}}},
                               {u"result"_s, QJsonObject{{u"result"_s, results}, {u"method"_s, u"m"_s}}}};
        return *parseMetaphysicsDrawCard(cardOf(card_types::MetaphysicsRandomDraw.toString(), data));
    };
    const QJsonObject slip{{u"number"_s, 12}, {u"poem"_s, u"山高月小。水落石出\n\n 风起 "_s},
                           {u"sections"_s, QJsonObject{{u"career"_s, u"good"_s}}}};
    const auto qian = qianFromDrawCard(draw("qian", {slip}));
    ASSERT_TRUE(qian);
    EXPECT_EQ(qian->number, 12);
    EXPECT_EQ(qianPoemLines(qian->poem), (QStringList{u"山高月小"_s, u"水落石出"_s, u"风起"_s}));
    EXPECT_FALSE(qianFromDrawCard(draw("tarot", {slip})));
    EXPECT_FALSE(qianFromDrawCard(draw("qian", {})));

    const QJsonObject fool{{u"name"_s, u"The Fool"_s}, {u"orientation"_s, u"Reversed"_s}};
    const auto tarot = tarotFromDrawCard(draw("tarot", {fool, QJsonObject{{u"name"_s, 3}}, u"x"_s}));
    ASSERT_TRUE(tarot);
    ASSERT_EQ(tarot->size(), 1) << "invalid cards are skipped";
    EXPECT_TRUE(tarot->first().keywords.isEmpty());
    EXPECT_FALSE(tarotFromDrawCard(draw("tarot", {u"x"_s})));
    for (const auto &[orientation, reversed] :
         {std::pair{u"逆位"_s, true}, {u"REVERSED"_s, true}, {u"upright"_s, false}, {u"正位"_s, false}})
        EXPECT_EQ(tarotIsReversed(orientation), reversed) << orientation.toStdString();
}

} // namespace
} // namespace plix
