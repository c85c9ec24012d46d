/*
 * Turns the display payload of a card record into typed structs in two steps:
 * parseCardMessagePayload checks the envelope and leaves `data` untyped, then one of the typed
 * parsers reads that data if the card's type matches. The readers throw ValidationError on bad
 * input; parseCardMessagePayload and readCardData catch it and answer nullopt. Choice lists are
 * read leniently field by field, while invite, feature entry and draw cards fail as a whole when a
 * required field is bad. resolveCardAction stands apart and works on plain JSON without the schema
 * readers.
 */
#include "core/messages/card_message.h"

#include "core/schema/schema.h"
#include "core/text/trim.h"

#include <initializer_list>

using namespace Qt::StringLiterals;

namespace plix {

namespace {

// The range 1 to 1 accepts a single value: version 1 reads as 1, while 0 or 2 fails validation.
int versionOne(const QJsonValue &value) { return int(schema::integerIn(1, 1)(value)); }

// Reader of an array of at most `max` elements read by `read`.
template<typename Read>
auto arrayAtMost(qsizetype max, Read read) {
    // Mutable, so that the captured `read` reaches readArray as a non-const object.
    return [max, read = std::move(read)](const QJsonValue &value) mutable {
        auto items = schema::readArray(value, read);
        // The size is checked after the elements have been read. With a `max` of 3, three elements
        // pass, and a fourth fails the whole array instead of being cut off.
        if (items.size() > max)
            schema::fail(u"too many elements"_s);
        return items;
    };
}

// Reader that validates with `check` and gives the object as sent.
template<typename Check>
auto validObject(Check check) {
    // `check` matters only for what it throws: the values it reads are dropped and the object goes
    // out unchanged, with unknown fields still in it.
    return [check = std::move(check)](const QJsonValue &value) {
        schema::Object o(value);
        check(o);
        return o.json();
    };
}

// Checks the listed keys without keeping their values, which suits the validObject callbacks,
// where the object itself is the result.
void optionalStrings(schema::Object &o, std::initializer_list<schema::Key> keys) {
    for (const schema::Key key : keys)
        o.optional(key, schema::string);
}

CardAction readAction(const QJsonValue &value) {
    schema::Object o(value);
    // `fields` holds the whole object, including the `payload` in which resolveCardAction looks
    // for its argument.
    return {o.required("type", schema::string), o.json()};
}

ChoiceListItem readItem(const QJsonValue &value) {
    schema::Object o(value);
    ChoiceListItem item;
    item.id = o.optional("id", schema::id);
    item.icon = o.optional("icon", schema::string);
    item.title = o.optional("title", schema::string);
    item.subtitle = o.optional("subtitle", schema::string);
    // Lenient, unlike the fields above: a malformed action leaves the item without one, whereas a
    // title of the wrong type fails the item and, through arrayOf in readChoiceList, the whole
    // list.
    item.action = o.lenient("action", readAction);
    return item;
}

CardHeroImage readHeroImage(const QJsonValue &value) {
    schema::Object o(value);
    return {o.optional("url", schema::string), o.optional("aspectRatio", schema::number)};
}

// Run through validObject, so one bad member or a wrong `code` field fails the whole ticket;
// readChoiceList then leaves the ticket absent and keeps the rest of the card.
void checkTicket(schema::Object &o) {
    optionalStrings(o, {"statusText", "foundedAt"});
    o.optional("members", schema::arrayOf(validObject([](schema::Object &m) {
                   optionalStrings(m, {"name", "avatarKey"});
               })));
    o.optional("code", validObject([](schema::Object &c) {
                   c.optional("value", schema::string);
                   c.optional("voided", schema::boolean);
               }));
}

void checkOrigin(schema::Object &o) {
    o.optional("dock", validObject([](schema::Object &d) { optionalStrings(d, {"id", "name", "icon"}); }));
    o.optional("post", validObject([](schema::Object &p) {
                   optionalStrings(p, {"id", "title", "content", "authorNickname", "snippet"});
               }));
    o.optional("comment", validObject([](schema::Object &c) {
                   optionalStrings(c, {"id", "kind", "snippet", "authorNickname"});
               }));
}

// Serves both the reminder and the notebook module, so a rule changed here changes for both.
void checkModule(schema::Object &o) {
    optionalStrings(o, {"title", "subtitle"});
    o.optional("directs", schema::arrayOf(validObject([](schema::Object &d) {
                   optionalStrings(d, {"id", "emoji", "title", "subtitle"});
               })));
}

void checkCollaborationFirstMeet(schema::Object &o) {
    o.required("version", versionOne);
    o.optional("theme", schema::string);
    o.optional("groupNo", schema::stringLength(1, 64));
    // The length is judged by the trimmed text, but the stored block keeps the text as sent, since
    // validObject returns the original object.
    o.optional("assistantRole", schema::trimmedStringLength(1, 800));
    // The number of suggestions has no limit here, only the skills within each one: 11 pass, 12
    // fail the block. Presets stop at 12 and topics at 3.
    o.optional("suggestions", schema::arrayOf(validObject([](schema::Object &s) {
                   optionalStrings(s, {"title", "description"});
                   s.optional("skills", arrayAtMost(11, schema::string));
               })));
    o.optional("presets", arrayAtMost(12, validObject([](schema::Object &p) {
                   p.required("skill", schema::oneOf({u"notebook", u"reminder", u"photos"}));
                   p.optional("title", schema::stringLength(0, 120));
                   p.optional("description", schema::stringLength(0, 2000));
                   p.optional("message", schema::stringLength(0, 2400));
                   p.optional("timeHint", schema::stringLength(0, 120));
               })));
    o.optional("topics", arrayAtMost(3, schema::stringLength(0, 2000)));
}

// All four fields are required, so the block is either complete or absent from the card.
void checkMaterialFirstMeet(schema::Object &o) {
    o.required("version", versionOne);
    o.required("playKey", schema::oneOf({u"gomoku", u"draw", u"puzzle", u"farm", u"notebook", u"reminder", u"tarot"}));
    o.required("primaryItemId", schema::nonEmptyString);
    o.required("cta", schema::trimmedStringLength(1, 40));
}

// Every field is read with `lenient`, so a bad one is dropped without touching its neighbours: a
// numeric title beside valid items gives a card with items and no title. Even an empty object
// gives a card, with no field set. Three card types share this reader.
ChoiceListCard readChoiceList(const QJsonValue &value) {
    schema::Object o(value);
    ChoiceListCard card;
    card.badge = o.lenient("badge", schema::string);
    card.overline = o.lenient("overline", schema::string);
    card.title = o.lenient("title", schema::string);
    card.description = o.lenient("description", schema::string);
    card.footerHint = o.lenient("footerHint", schema::string);
    card.originContext = o.lenient("originContext", schema::string);
    card.guideItemId = o.lenient("guideItemId", schema::string);
    card.heroImage = o.lenient("heroImage", readHeroImage);
    card.items = o.lenient("items", schema::arrayOf(readItem));
    card.action = o.lenient("action", readAction);
    card.injectPresetEntries = o.lenient("injectPresetEntries", schema::boolean);
    card.firstMeetStrategyArm = o.lenient("firstMeetStrategyArm", schema::oneOf({u"control", u"variant"}));
    card.ticket = o.lenient("ticket", validObject(checkTicket));
    card.origin = o.lenient("origin", validObject(checkOrigin));
    card.reminderModule = o.lenient("reminderModule", validObject(checkModule));
    card.notebookModule = o.lenient("notebookModule", validObject(checkModule));
    card.collaborationFirstMeet = o.lenient("collaborationFirstMeet", validObject(checkCollaborationFirstMeet));
    card.materialFirstMeet = o.lenient("materialFirstMeet", validObject(checkMaterialFirstMeet));
    card.companionPlan = o.lenient("companionPlan", schema::anyObject);
    card.dockFirstMeetVersion = o.lenient("dockFirstMeetVersion", versionOne);
    card.dockCommonFirstMeetVersion = o.lenient("dockCommonFirstMeetVersion", versionOne);
    return card;
}

GroupInviteCard readGroupInvite(const QJsonValue &value) {
    schema::Object o(value);
    // Checked but not stored: an invite of another version is rejected before its other fields are
    // read.
    o.required("version", versionOne);
    GroupInviteCard card;
    card.groupNo = o.required("groupNo", schema::trimmedStringLength(1, 32));
    card.title = o.required("title", schema::nonEmptyString);
    card.description = o.optional("description", schema::string);
    return card;
}

FeatureEntryCard readFeatureEntry(const QJsonValue &value) {
    schema::Object o(value);
    FeatureEntryCard card;
    card.feature = o.required("feature", schema::oneOf({u"notebook", u"divination"}));
    card.title = o.required("title", schema::nonEmptyString);
    card.subtitle = o.optional("subtitle", schema::string);
    card.body = o.optional("body", schema::string);
    card.action = o.optional("action", readAction);
    return card;
}

MetaphysicsDrawCard readDraw(const QJsonValue &value) {
    schema::Object o(value);
    MetaphysicsDrawCard card;
    card.direction = o.optional("direction", schema::string);
    card.input = o.required("input", schema::anyObject);
    // Lifts the type out of the input; an input object without a string `type` fails the whole
    // card.
    card.inputType = schema::Object(card.input).required("type", schema::string);
    card.result = o.required("result", schema::anyObject);
    schema::Object result(card.result);
    // The key `result` occurs twice on the way down: from {"result": {"result": [1, 2], "method":
    // "x"}} the inner array goes to `results`, "x" to `method`, and the outer object stays whole
    // in `result`.
    card.results = result.required("result", schema::anyArray);
    card.method = result.optional("method", schema::string);
    card.description = result.optional("description", schema::string);
    return card;
}

// The card's data read with `read` when its type is `type`; a missing data
// block reads as an empty object unless `dataRequired`.
template<typename Read>
auto readCardData(const CardMessagePayload &card, QStringView type, Read read, bool dataRequired = false)
    -> std::optional<schema::ReadResult<Read>> {
    // The type is compared before anything is read, so a card of another kind gives nullopt
    // without its data being looked at.
    if (card.type != type || (dataRequired && !card.data))
        return std::nullopt;
    try {
        // With data missing, the empty object lets a choice list read as a card with no fields,
        // while a reader with required fields throws and ends in nullopt.
        return read(QJsonValue(card.data.value_or(QJsonObject{})));
    } catch (const ValidationError &) {
        return std::nullopt;
    }
}

} // namespace

std::optional<CardMessagePayload> parseCardMessagePayload(const ImMessage &record) {
    // Must come first, because the reads below dereference `displayPayload`.
    if (!record.isType(message_types::Card) || !record.displayPayload)
        return std::nullopt;
    try {
        schema::Object o(*record.displayPayload);
        // Acts as a guard: a payload with another schema string throws here, before any field is
        // taken from it.
        o.required("schema", schema::literal("plix.card.message.v1"));
        CardMessagePayload payload;
        payload.raw = *record.displayPayload;
        payload.cardInstanceId = o.optional("cardInstanceId", schema::string);
        payload.fallbackText = o.optional("fallbackText", schema::string);
        payload.meta = o.optional("meta", schema::anyObject);
        schema::Object card(o.required("card", schema::anyObject));
        payload.type = card.required("type", schema::string);
        // Copied without a type check: 1 and "1" are both kept as they are, and a missing version
        // leaves an undefined value.
        payload.version = card.json().value(u"version"_s);
        payload.locale = card.optional("locale", schema::string);
        payload.data = card.optional("data", schema::anyObject);
        return payload;
    } catch (const ValidationError &) {
        return std::nullopt;
    }
}

std::optional<ChoiceListCard> parseChoiceListCard(const CardMessagePayload &card) {
    return readCardData(card, card_types::OnboardingChoiceList, readChoiceList);
}

std::optional<GroupInviteCard> parseGroupInviteCard(const CardMessagePayload &card) {
    // The `true` answers nullopt at once for an invite without data, instead of reading an empty
    // object.
    return readCardData(card, card_types::GroupInvite, readGroupInvite, true);
}

std::optional<ChoiceListCard> parseReminderRecommendationCard(const CardMessagePayload &card) {
    return readCardData(card, card_types::ReminderRecommendation, readChoiceList);
}

std::optional<FeatureEntryCard> parseProactiveOutreachFeatureEntryCard(const CardMessagePayload &card) {
    // A card without data ends in nullopt, since `feature` and `title` are required.
    return readCardData(card, card_types::ProactiveOutreachFeatureEntry, readFeatureEntry);
}

std::optional<ChoiceListCard> parseProactiveOutreachChoiceListCard(const CardMessagePayload &card) {
    return readCardData(card, card_types::ProactiveOutreachChoiceList, readChoiceList);
}

std::optional<MetaphysicsDrawCard> parseMetaphysicsDrawCard(const CardMessagePayload &card) {
    return readCardData(card, card_types::MetaphysicsRandomDraw, readDraw);
}

// Looks up the one payload field that belongs to the action's type and returns it as the value:
// {"type": "say", "payload": {"text": "hi"}} gives Kind::Say with "hi".
std::optional<KnownCardAction> resolveCardAction(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject action = value.toObject();
    // A missing or non-object payload becomes an empty object here, so the field test in the loop
    // covers that case too.
    const QJsonObject payload = action.value(u"payload"_s).toObject();
    struct Known {
        QStringView type;
        QStringView field;
        KnownCardAction::Kind kind;
    };
    static constexpr Known kKnown[] = {
        {u"newPage", u"link", KnownCardAction::Kind::NewPage},
        {u"showImage", u"imageUrl", KnownCardAction::Kind::ShowImage},
        {u"say", u"text", KnownCardAction::Kind::Say},
    };
    const QString type = action.value(u"type"_s).toString();
    for (const Known &known : kKnown) {
        if (type != known.type)
            continue;
        const QJsonValue field = payload.value(known.field);
        // A known type whose field is missing, empty or not a string ends the search, as no other
        // entry has the same type.
        if (!field.isString() || field.toString().isEmpty())
            return std::nullopt;
        return KnownCardAction{known.kind, field.toString()};
    }
    // Also reached when `type` is missing or not a string, since it then reads as an empty string
    // and matches no entry.
    return std::nullopt;
}

} // namespace plix
