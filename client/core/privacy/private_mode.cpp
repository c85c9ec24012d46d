/*
 * Translates private-mode data between the service's JSON and the settings types, and works out
 * the master switch. The readers validate answers, while a change travels as a patch that
 * privateModeUpdateBody pairs with the version it was based on. privateModeProtections is the one
 * list behind both privateModeEnabled and allProtections, so what the switch shows and what it
 * sets cover the same protections.
 */
#include "core/privacy/private_mode.h"

#include "core/errors/error.h"
#include "core/schema/schema.h"

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// The upper bound is 2^53 - 1. Above it a double can no longer hold every whole number, so two
// neighbouring versions in JSON could read as equal.
const auto readVersion = schema::integerIn(0, 9007199254740991LL);

// An unset field never differs; a field set to false does differ from an actual true.
bool differs(const std::optional<bool> &wanted, bool actual) {
    return wanted && *wanted != actual;
}

void setIn(PrivateModePatch &patch, PrivacyProtection protection, bool on) {
    // There is no default case, so a protection not listed here would leave the patch unchanged. A
    // new one needs a case here and in isSet.
    switch (protection) {
    case PrivacyProtection::SocialHidden:
        patch.socialHidden = on;
        break;
    case PrivacyProtection::OysterDisabled:
        patch.oysterDisabled = on;
        break;
    case PrivacyProtection::NumberSearchDisabled:
        patch.numberSearchDisabled = on;
        break;
    }
}

bool isSet(const PrivateModeSettings &settings, PrivacyProtection protection) {
    switch (protection) {
    case PrivacyProtection::SocialHidden:
        return settings.socialHidden;
    case PrivacyProtection::OysterDisabled:
        return settings.oysterDisabled;
    case PrivacyProtection::NumberSearchDisabled:
        return settings.numberSearchDisabled;
    }
    // Reached only for a value outside the cases above; it counts as not set, which keeps the
    // master switch off.
    return false;
}

} // namespace

// Tests whether fields are present, not their values: a patch with socialHidden set to false is
// not empty.
bool PrivateModePatch::isEmpty() const {
    return !socialHidden && !oysterDisabled && !numberSearchDisabled && !hideMessageDetails;
}

// A patch that only sets socialHidden to true is reflected as soon as that field is true, whatever
// the other fields hold. An empty patch is reflected in any settings.
bool PrivateModePatch::isReflectedIn(const PrivateModeSettings &settings) const {
    return !differs(socialHidden, settings.socialHidden) && !differs(oysterDisabled, settings.oysterDisabled) &&
           !differs(numberSearchDisabled, settings.numberSearchDisabled) &&
           !differs(hideMessageDetails, settings.hideMessageDetails);
}

PrivateModeSettings readPrivateModeSettings(const QJsonValue &value) {
    schema::Object o(value);
    PrivateModeSettings s;
    s.userNo = o.required("userNo", schema::nonEmptyId);
    s.socialHidden = o.required("socialHidden", schema::boolean);
    s.oysterDisabled = o.required("oysterDisabled", schema::boolean);
    s.numberSearchDisabled = o.required("numberSearchDisabled", schema::boolean);
    // The one protection an answer may leave out; absence reads as false.
    s.hideMessageDetails = o.optional("hideMessageDetails", schema::boolean).value_or(false);
    s.version = o.required("version", readVersion);
    s.dockTabVisible = o.required("dockTabVisible", schema::boolean);
    return s;
}

IslandPrivacy readIslandPrivacy(const QJsonValue &value) {
    schema::Object o(value);
    IslandPrivacy p;
    p.spaceNo = o.required("spaceNo", schema::nonEmptyId);
    p.protectedByPrivateMode = o.required("protectedByPrivateMode", schema::boolean);
    return p;
}

QJsonObject privateModeUpdateBody(const PrivateModePatch &patch, qint64 expectedVersion) {
    if (patch.isEmpty())
        throw ValidationError(u"patch"_s, u"sets no protection"_s);
    if (expectedVersion < 0)
        throw ValidationError(u"expectedVersion"_s, u"negative"_s);
    QJsonObject body{{u"expectedVersion"_s, expectedVersion}};
    // Unset fields are left out, not sent as false, so the service can tell "leave alone" from
    // "turn off". Version 7 with oysterDisabled set to false gives expectedVersion 7 and
    // oysterDisabled false, and no other key.
    const auto put = [&body](const QString &key, const std::optional<bool> &value) {
        if (value)
            body.insert(key, *value);
    };
    put(u"socialHidden"_s, patch.socialHidden);
    put(u"oysterDisabled"_s, patch.oysterDisabled);
    put(u"numberSearchDisabled"_s, patch.numberSearchDisabled);
    put(u"hideMessageDetails"_s, patch.hideMessageDetails);
    return body;
}

QList<PrivacyProtection> privateModeProtections(bool withSocial) {
    if (withSocial)
        return {PrivacyProtection::SocialHidden, PrivacyProtection::OysterDisabled,
                PrivacyProtection::NumberSearchDisabled};
    return {PrivacyProtection::OysterDisabled, PrivacyProtection::NumberSearchDisabled};
}

bool privateModeEnabled(const std::optional<PrivateModeSettings> &settings, bool withSocial) {
    if (!settings)
        return false;
    const auto protections = privateModeProtections(withSocial);
    // One listed protection that is off turns the whole result off. The list is never empty, so
    // this cannot be true for want of entries.
    return std::all_of(protections.begin(), protections.end(),
                       [&](PrivacyProtection p) { return isSet(*settings, p); });
}

// hideMessageDetails is not a listed protection, so it stays unset and the master switch leaves it
// as it was.
PrivateModePatch allProtections(bool on, bool withSocial) {
    PrivateModePatch patch;
    for (const PrivacyProtection p : privateModeProtections(withSocial))
        setIn(patch, p, on);
    return patch;
}

} // namespace plix
