#pragma once

// Card messages (CARD records) and the typed data of the card kinds the chat
// draws itself. Unknown fields are kept: `raw` holds the whole payload.

#include "core/messages/message_record.h"

#include <QtCore/QJsonArray>

namespace plix {

struct CardMessagePayload {
    QJsonObject raw;
    std::optional<QString> cardInstanceId;
    std::optional<QString> fallbackText;
    QString type;
    QJsonValue version;
    std::optional<QString> locale;
    // Absent when the card carries no data.
    std::optional<QJsonObject> data;
    std::optional<QJsonObject> meta;
};
inline constexpr QStringView kCardMessageSchema = u"plix.card.message.v1";

namespace card_types {
inline constexpr QStringView OnboardingChoiceList = u"onboarding.choice_list";
inline constexpr QStringView GroupInvite = u"collaboration.group_invite";
inline constexpr QStringView ReminderRecommendation = u"reminder.recommendation";
inline constexpr QStringView ProactiveOutreachFeatureEntry = u"proactive_outreach.feature_entry";
inline constexpr QStringView ProactiveOutreachChoiceList = u"proactive_outreach.choice_list";
inline constexpr QStringView MetaphysicsRandomDraw = u"metaphysics.random_draw";
} // namespace card_types

std::optional<CardMessagePayload> parseCardMessagePayload(const ImMessage &record);

// `{type, ...}`: the type and every field of the action.
struct CardAction {
    QString type;
    QJsonObject fields;
    bool operator==(const CardAction &) const = default;
};

struct ChoiceListItem {
    std::optional<QString> id, icon, title, subtitle;
    std::optional<CardAction> action;
    bool operator==(const ChoiceListItem &) const = default;
};

struct CardHeroImage {
    std::optional<QString> url;
    std::optional<double> aspectRatio;
    bool operator==(const CardHeroImage &) const = default;
};

// Every field optional; a block that does not validate is absent. The nested
// blocks that belong to other features are validated here and kept as sent.
struct ChoiceListCard {
    std::optional<QString> badge, overline, title, description, footerHint, originContext, guideItemId;
    std::optional<CardHeroImage> heroImage;
    std::optional<QList<ChoiceListItem>> items;
    std::optional<CardAction> action;
    std::optional<bool> injectPresetEntries;
    // "control" or "variant".
    std::optional<QString> firstMeetStrategyArm;
    std::optional<QJsonObject> ticket, origin, reminderModule, notebookModule, collaborationFirstMeet,
        materialFirstMeet, companionPlan;
    std::optional<int> dockFirstMeetVersion, dockCommonFirstMeetVersion;
};

struct GroupInviteCard {
    QString groupNo;
    QString title;
    std::optional<QString> description;
};

struct FeatureEntryCard {
    // "notebook" or "divination".
    QString feature;
    QString title;
    std::optional<QString> subtitle, body;
    std::optional<CardAction> action;
};

struct MetaphysicsDrawCard {
    std::optional<QString> direction;
    QString inputType;
    QJsonObject input;
    QJsonArray results;
    std::optional<QString> method, description;
    QJsonObject result;
};

std::optional<ChoiceListCard> parseChoiceListCard(const CardMessagePayload &card);
std::optional<GroupInviteCard> parseGroupInviteCard(const CardMessagePayload &card);
std::optional<ChoiceListCard> parseReminderRecommendationCard(const CardMessagePayload &card);
std::optional<FeatureEntryCard> parseProactiveOutreachFeatureEntryCard(const CardMessagePayload &card);
std::optional<ChoiceListCard> parseProactiveOutreachChoiceListCard(const CardMessagePayload &card);
std::optional<MetaphysicsDrawCard> parseMetaphysicsDrawCard(const CardMessagePayload &card);

// The actions a card may ask for that the client knows how to do.
struct KnownCardAction {
    enum class Kind { NewPage, ShowImage, Say };
    Kind kind;
    // The link, the image URL or the text to send.
    QString value;
    bool operator==(const KnownCardAction &) const = default;
};
std::optional<KnownCardAction> resolveCardAction(const QJsonValue &value);

} // namespace plix
