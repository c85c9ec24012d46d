/*
 * Converts the onboarding decision from and to JSON. Each field is read through a function that
 * returns the value or fails, and the local readers below add the rules for the id, the date and
 * the variant. Writing emits every key, with an explicit null for an absent value, which the
 * nullable fields accept when the stored text is read back.
 */
#include "core/session/onboarding_decision.h"

#include "core/schema/schema.h"

#include <QtCore/QRegularExpression>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Accepts upper and lower case and returns the text unchanged, so the same id in another case
// compares as different.
QString uuid(const QJsonValue &value) {
    static const QRegularExpression pattern(u"^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"_s);
    QString text = schema::string(value);
    if (!pattern.match(text).hasMatch())
        schema::fail(u"expected a UUID"_s);
    return text;
}

// Seconds and their fraction are optional but the zone is not: times ending in "T10:30Z" or
// "T10:30:05.25+09:00" match, one ending in "T10:30:05" does not. The text is kept as it came.
QString dateTimeWithOffset(const QJsonValue &value) {
    static const QRegularExpression pattern(
        u"^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?(Z|[+-]\\d{2}:\\d{2})$"_s);
    QString text = schema::string(value);
    if (!pattern.match(text).hasMatch())
        schema::fail(u"expected a date-time with offset"_s);
    return text;
}

// The comparison is case-sensitive, so "a" fails.
QString variant(const QJsonValue &value) {
    QString text = schema::string(value);
    if (text != u"A" && text != u"B")
        schema::fail(u"expected \"A\" or \"B\""_s);
    return text;
}

QJsonValue orNull(const std::optional<QString> &text) {
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

} // namespace

OnboardingDecision readOnboardingDecision(const QJsonValue &value) {
    schema::Object o(value);
    return {.decisionId = o.required("decisionId", uuid),
            .experimentId = o.nullable("experimentId", schema::string),
            .eligible = o.required("eligible", schema::boolean),
            .variant = o.nullable("variant", variant),
            .reason = o.required("reason", schema::string),
            .decidedAt = o.required("decidedAt", dateTimeWithOffset),
            .material = o.nullable("material", schema::anyObject),
            .completed = o.required("completed", schema::boolean),
            .suppressed = o.required("suppressed", schema::boolean)};
}

QJsonObject toJson(const OnboardingDecision &decision) {
    return {{u"decisionId"_s, decision.decisionId},
            {u"experimentId"_s, orNull(decision.experimentId)},
            {u"eligible"_s, decision.eligible},
            {u"variant"_s, orNull(decision.variant)},
            {u"reason"_s, decision.reason},
            {u"decidedAt"_s, decision.decidedAt},
            {u"material"_s, decision.material ? QJsonValue(*decision.material) : QJsonValue(QJsonValue::Null)},
            {u"completed"_s, decision.completed},
            {u"suppressed"_s, decision.suppressed}};
}

} // namespace plix
