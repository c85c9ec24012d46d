/*
 * Holds the static tables that say which components exist and how each field of a component is
 * written. cardComponent turns a template's name into the enum value, and cardComponentFields
 * turns that value into the list of fields. Both read kComponents, one by searching the names and
 * the other by position, so the order of its rows matters.
 */
#include "core/cards/card_components.h"

#include <array>

namespace plix {
namespace {

using K = CardFieldKind;

// A CardField keeps its choices as an initializer_list, which does not own its elements. These
// lists live at namespace scope so that the tables below can refer to them for the whole run.
constexpr std::initializer_list<QStringView> kAlign = {u"start", u"center", u"end", u"stretch"};
constexpr std::initializer_list<QStringView> kJustify = {u"start", u"center", u"end", u"space-between"};
constexpr std::initializer_list<QStringView> kSurface = {u"subcard"};
constexpr std::initializer_list<QStringView> kTextStyle = {u"title", u"body", u"meta", u"mono", u"display"};
constexpr std::initializer_list<QStringView> kTone = {u"primary", u"secondary", u"tertiary", u"accent", u"danger"};
constexpr std::initializer_list<QStringView> kIcon = {u"bell", u"clock", u"check", u"chevronRight"};
constexpr std::initializer_list<QStringView> kOctoVariant = {u"hero", u"flag"};
// The resolver compares a bound state with the same three names written out, so a new state has to
// be added there as well.
constexpr std::initializer_list<QStringView> kOctoState = {u"idle", u"ringing", u"done"};
constexpr std::initializer_list<QStringView> kBadgeTone = {u"muted", u"accent", u"danger"};
constexpr std::initializer_list<QStringView> kButtonVariant = {u"primary", u"subtle", u"link"};
constexpr int kMaxLines = 1000;

const CardField kCol[] = {
    {u"gap", K::Gap}, {u"align", K::Enum, kAlign}, {u"justify", K::Enum, kJustify},
    {u"surface", K::Enum, kSurface}, {u"press", K::Action}, {u"children", K::Nodes},
};
const CardField kRow[] = {
    {u"gap", K::Gap}, {u"align", K::Enum, kAlign}, {u"justify", K::Enum, kJustify},
    {u"surface", K::Enum, kSurface}, {u"press", K::Action}, {u"children", K::Nodes}, {u"wrap", K::BoolLiteral},
};
// The values after the kind are the choices, whether the field is required, and the range. Here
// `items`, `key` and `item` must be given, and `empty` may be left out.
const CardField kList[] = {
    {u"items", K::Reference, {}, true}, {u"key", K::Path, {}, true}, {u"item", K::Node, {}, true},
    {u"empty", K::Node},
};
// `previewLines` is optional and takes an integer from 1 to 6, as min and max are both inside the
// range.
const CardField kMessageBody[] = {
    {u"previewLines", K::IntRange, {}, false, 1, 6}, {u"linkPreview", K::BoolLiteral},
};
const CardField kReminderStack[] = {
    {u"items", K::Reference, {}, true}, {u"key", K::Path, {}, true}, {u"rowPress", K::Action},
};
const CardField kText[] = {
    {u"value", K::TextValue, {}, true}, {u"style", K::Enum, kTextStyle}, {u"tone", K::Enum, kTone},
    {u"lines", K::IntRange, {}, false, 1, kMaxLines}, {u"expandable", K::BoolLiteral},
};
const CardField kSticker[] = {{u"label", K::TextValue}, {u"icon", K::Enum, kIcon}};
// `state` may be a reference while `variant` may not, so a state can come from the card's data and
// is checked again when the card is resolved.
const CardField kOcto[] = {
    {u"clock", K::TextValue}, {u"clockLabel", K::TextValue}, {u"variant", K::Enum, kOctoVariant},
    {u"state", K::EnumOrRef, kOctoState}, {u"press", K::Action},
};
const CardField kAvatars[] = {{u"personNos", K::Reference, {}, true}};
const CardField kThumbnail[] = {{u"url", K::TextValue}, {u"cacheKey", K::TextValue}, {u"badge", K::TextValue}};
const CardField kBadge[] = {{u"label", K::TextValue}, {u"tone", K::Enum, kBadgeTone}};
const CardField kIconFields[] = {{u"name", K::Enum, kIcon, true}, {u"tone", K::Enum, kTone}};
const CardField kSwitch[] = {
    {u"on", K::BoolValue}, {u"enabled", K::BoolValue}, {u"label", K::TextValue}, {u"action", K::Action, {}, true},
};
const CardField kButton[] = {
    {u"label", K::TextValue}, {u"variant", K::Enum, kButtonVariant}, {u"enabled", K::BoolValue},
    {u"action", K::Action, {}, true},
};

struct Entry {
    QStringView name;
    CardComponent component;
    std::span<const CardField> fields;
};

// Rows must stand in the order of CardComponent, because cardComponentFields uses the enum value
// as an index: Octo is 7 and sits at index 7. A row put in the wrong place would give components
// each other's fields. The size is written out, so a new component changes it too.
const std::array<Entry, 15> kComponents = {{
    {u"col", CardComponent::Col, kCol},
    {u"row", CardComponent::Row, kRow},
    {u"list", CardComponent::List, kList},
    {u"messageBody", CardComponent::MessageBody, kMessageBody},
    {u"reminderStack", CardComponent::ReminderStack, kReminderStack},
    {u"text", CardComponent::Text, kText},
    {u"sticker", CardComponent::Sticker, kSticker},
    {u"octo", CardComponent::Octo, kOcto},
    {u"avatars", CardComponent::Avatars, kAvatars},
    {u"thumbnail", CardComponent::Thumbnail, kThumbnail},
    {u"badge", CardComponent::Badge, kBadge},
    {u"icon", CardComponent::Icon, kIconFields},
    {u"switch", CardComponent::Switch, kSwitch},
    {u"button", CardComponent::Button, kButton},
    {u"divider", CardComponent::Divider, {}},
}};

} // namespace

std::optional<CardComponent> cardComponent(QStringView name) {
    for (const Entry &entry : kComponents) {
        if (entry.name == name)
            return entry.component;
    }
    return std::nullopt;
}

// No search and no bounds check: the value must be one of the enumerators, each of which has a
// row.
std::span<const CardField> cardComponentFields(CardComponent component) {
    return kComponents[size_t(component)].fields;
}

} // namespace plix
