/*
 * Checks card actions held as JSON and turns them into a navigation path, a target key or a
 * request body. A name table maps the "type" string to an enum, and a list of argument checks for
 * that type decides whether "args" fits. cardNavigationPath runs this check itself and builds
 * paths only for types that isServiceCardAction turns down. cardActionTarget and cardActionRequest
 * read the object unchecked, so call checkResolvedCardAction first when its shape is not known.
 */
#include "core/cards/card_actions.h"

#include "core/schema/enums.h"
#include "core/text/path_component.h"
#include "core/text/unicode_length.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

#include <cmath>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Read in both directions, name to type and type to name. A type without an entry here can't pass
// checkResolvedCardAction.
constexpr schema::EnumName<CardActionType> kActionNames[] = {
    {"reminder.setStatus", CardActionType::ReminderSetStatus},
    {"fire.ack", CardActionType::FireAck},
    {"fire.setStatus", CardActionType::FireSetStatus},
    {"reminder.openDetail", CardActionType::ReminderOpenDetail},
    {"reminder.edit", CardActionType::ReminderEdit},
    {"reminder.openManage", CardActionType::ReminderOpenManage},
    {"reminder.openPresets", CardActionType::ReminderOpenPresets},
    {"reminder.openCreate", CardActionType::ReminderOpenCreate},
    {"app.open", CardActionType::AppOpen},
    {"app.update", CardActionType::AppUpdate},
    {"app.delete", CardActionType::AppDelete},
    {"moment.open", CardActionType::MomentOpen},
};

// 2^53 - 1: above it a double no longer tells neighbouring integers apart, so two different ids
// could compare equal.
constexpr double kMaxSafeInteger = 9007199254740991.0;

// Accepts 3 but not 0, 1.5 or "3"; NaN fails the comparisons. The upper bound also keeps the
// qint64 cast in idText in range.
bool isPositiveInteger(const QJsonValue &value) {
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    return d >= 1 && d <= kMaxSafeInteger && std::floor(d) == d;
}

bool isString(const QJsonValue &value, qsizetype minCodePoints, qsizetype maxCodePoints) {
    if (!value.isString())
        return false;
    const qsizetype length = codePointLength(value.toString());
    return length >= minCodePoints && length <= maxCodePoints;
}

bool isNonEmptyString(const QJsonValue &value) {
    return value.isString() && !value.toString().isEmpty();
}

// Passes "to-do" but not "-do", "to--do" or "App2". cardNavigationPath puts the key into its path
// unencoded, so a wider pattern would need encoding there.
bool isAppKey(const QJsonValue &value) {
    static const QRegularExpression pattern(u"^[a-z]+(-[a-z]+)*$"_s);
    return value.isString() && pattern.match(value.toString()).hasMatch();
}

// Scalars only: arrays and objects fail. An explicit null is a valid value, unlike a missing key,
// which argsFit turns down before calling this.
bool isFieldValue(const QJsonValue &value) {
    if (value.isDouble())
        return std::isfinite(value.toDouble());
    return value.isString() || value.isBool() || value.isNull();
}

// Every argument known and valid; `optional` ones may be absent.
struct Arg {
    QLatin1StringView name;
    bool (*valid)(const QJsonValue &);
    bool optional = false;
};

// Counts the listed arguments that are present and valid, then compares that with the object's
// size. Names in `spec` must be distinct, or one key would be counted twice.
bool argsFit(const QJsonObject &args, std::initializer_list<Arg> spec) {
    qsizetype matched = 0;
    for (const Arg &arg : spec) {
        const QJsonValue value = args.value(arg.name);
        // Only an absent key is undefined. An explicit null goes on to the argument's own check,
        // even when the argument is optional.
        if (value.isUndefined()) {
            if (!arg.optional)
                return false;
            continue;
        }
        if (!arg.valid(value))
            return false;
        ++matched;
    }
    // Catches unlisted keys: appKey, route and one extra key give 2 matched against a size of 3.
    return matched == args.size();
}

// Arg holds a plain function pointer, which can't carry bounds, so each length range gets its own
// function.
bool id128(const QJsonValue &v) { return isString(v, 1, 128); }
bool id64(const QJsonValue &v) { return isString(v, 1, 64); }
bool route1024(const QJsonValue &v) { return isString(v, 0, 1024); }
bool reminderStatus(const QJsonValue &v) {
    return v.isString() && (v.toString() == u"ACTIVE"_s || v.toString() == u"PAUSED"_s);
}

QString idText(const QJsonValue &value) {
    // Goes through an integer because QString::number on a double keeps six significant digits by
    // default: 1234567 would become "1.23457e+06".
    if (value.isDouble())
        return QString::number(qint64(value.toDouble()));
    return value.toString();
}

} // namespace

std::optional<CardActionType> cardActionType(QStringView name) {
    return schema::lookupEnum(kActionNames, name);
}

QLatin1StringView cardActionName(CardActionType type) {
    return schema::nameOf(kActionNames, type);
}

std::optional<CardActionType> checkResolvedCardAction(const QJsonObject &action) {
    const QJsonValue typeValue = action.value(u"type"_s);
    if (!typeValue.isString())
        return std::nullopt;
    const auto type = cardActionType(typeValue.toString());
    if (!type)
        return std::nullopt;
    const QJsonValue argsValue = action.value(u"args"_s);
    // Absent args count as an empty object below, while an explicit null or an array is refused.
    if (!argsValue.isUndefined() && !argsValue.isObject())
        return std::nullopt;
    const QJsonObject args = argsValue.toObject();
    // Stays false for a type that has no case below, so a new type is refused until its arguments
    // are described.
    bool fits = false;
    switch (*type) {
    case CardActionType::ReminderSetStatus:
        fits = argsFit(args, {{"taskId"_L1, isPositiveInteger}, {"status"_L1, reminderStatus}});
        break;
    case CardActionType::FireAck:
    case CardActionType::ReminderOpenPresets:
    case CardActionType::ReminderOpenCreate:
        fits = args.isEmpty();
        break;
    case CardActionType::FireSetStatus:
        fits = argsFit(args, {{"status"_L1, isNonEmptyString}});
        break;
    case CardActionType::ReminderOpenDetail:
    case CardActionType::ReminderEdit:
        fits = argsFit(args, {{"originConversationId"_L1, isNonEmptyString}, {"taskId"_L1, isPositiveInteger}});
        break;
    case CardActionType::ReminderOpenManage:
        fits = argsFit(args, {{"conversationId"_L1, isNonEmptyString}});
        break;
    case CardActionType::AppOpen:
        // The route may be absent or empty; cardNavigationPath treats both alike and adds no
        // query.
        fits = argsFit(args, {{"appKey"_L1, isAppKey}, {"route"_L1, route1024, true}});
        break;
    case CardActionType::AppUpdate:
        fits = argsFit(args, {{"id"_L1, id128}, {"field"_L1, isNonEmptyString}, {"value"_L1, isFieldValue}});
        break;
    case CardActionType::AppDelete:
        fits = argsFit(args, {{"id"_L1, id128}});
        break;
    case CardActionType::MomentOpen:
        fits = argsFit(args, {{"userNo"_L1, id64}, {"focusMomentId"_L1, id64}});
        break;
    }
    if (!fits)
        return std::nullopt;
    return type;
}

// A type not listed here counts as navigation, and cardNavigationPath then needs a case for it or
// returns nothing.
bool isServiceCardAction(CardActionType type) {
    switch (type) {
    case CardActionType::ReminderSetStatus:
    case CardActionType::FireAck:
    case CardActionType::FireSetStatus:
    case CardActionType::AppUpdate:
    case CardActionType::AppDelete:
        return true;
    default:
        return false;
    }
}

std::optional<QString> cardNavigationPath(const QJsonObject &action, const QString &conversationId) {
    // Also vouches for the arguments, so the cases below read them without testing for missing or
    // mistyped values.
    const auto type = checkResolvedCardAction(action);
    if (!type || isServiceCardAction(*type))
        return std::nullopt;
    const QJsonObject args = action.value(u"args"_s).toObject();
    const auto reminders = [](const QString &conversation) {
        return u"/reminders/"_s + encodePathComponent(conversation);
    };
    switch (*type) {
    case CardActionType::ReminderOpenDetail:
    case CardActionType::ReminderEdit: {
        // Conversation "c1" and task 42 give "/reminders/c1/42", with "/edit" appended for the
        // edit action.
        QString path = reminders(args.value(u"originConversationId"_s).toString()) + u"/"_s +
                       idText(args.value(u"taskId"_s));
        if (*type == CardActionType::ReminderEdit)
            path += u"/edit"_s;
        return path;
    }
    case CardActionType::ReminderOpenManage:
        return reminders(args.value(u"conversationId"_s).toString());
    case CardActionType::ReminderOpenPresets:
        // This action and the create action carry no arguments, so the conversation comes from the
        // caller; the other reminder paths take theirs from args.
        return reminders(conversationId) + u"?view=presets"_s;
    case CardActionType::ReminderOpenCreate:
        return reminders(conversationId) + u"/create"_s;
    case CardActionType::AppOpen: {
        QString path = u"/app/"_s + args.value(u"appKey"_s).toString();
        const QString route = args.value(u"route"_s).toString();
        // Percent-encoding turns "/a?b=1" into "%2Fa%3Fb%3D1", so the route stays one query value
        // and its own separators don't split the outer path.
        if (!route.isEmpty())
            path += u"?route="_s + QString::fromLatin1(QUrl::toPercentEncoding(route));
        return path;
    }
    case CardActionType::MomentOpen:
        return u"/profile/"_s + encodePathComponent(args.value(u"userNo"_s).toString()) + u"?focusMomentId="_s +
               QString::fromLatin1(QUrl::toPercentEncoding(args.value(u"focusMomentId"_s).toString()));
    default:
        return std::nullopt;
    }
}

// Names what an action works on. Task 42 gives "task:42" from whichever card it comes, while app
// targets include the conversation and message, so equal ids on two messages stay apart. Update
// and delete of one id share a target.
QString cardActionTarget(const QJsonObject &action, const QString &conversationId, const QString &messageId) {
    // An unknown type leaves this empty, which equals no enum value, so the action gets the
    // card-wide target at the end.
    const auto type = cardActionType(action.value(u"type"_s).toString());
    const QJsonObject args = action.value(u"args"_s).toObject();
    if (type == CardActionType::ReminderSetStatus)
        return u"task:"_s + idText(args.value(u"taskId"_s));
    if (type == CardActionType::AppUpdate || type == CardActionType::AppDelete)
        return u"app:"_s + conversationId + u":"_s + messageId + u":"_s + args.value(u"id"_s).toString();
    return u"card:"_s + conversationId + u":"_s + messageId;
}

QJsonObject cardActionRequest(const QJsonObject &action, const QString &opId) {
    QJsonObject body{{u"type"_s, action.value(u"type"_s)}, {u"opId"_s, opId}};
    const QJsonObject args = action.value(u"args"_s).toObject();
    // Absent and empty args produce the same body, without an "args" key.
    if (!args.isEmpty())
        body.insert(u"args"_s, args);
    return body;
}

} // namespace plix
