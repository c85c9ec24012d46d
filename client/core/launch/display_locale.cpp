/*
 * Chooses the locale tag the client shows and converts display modes to and from their names.
 * resolveActiveLocale first decides whether the user's mode counts at all, and only then does
 * localeForMode look at the mode and the device's languages.
 */
#include "core/launch/display_locale.h"

#include "core/schema/enums.h"

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Both directions use this one table, so a name written from a mode reads back as the same mode.
constexpr schema::EnumName<DisplayLocaleMode> kModeNames[] = {
    {"system", DisplayLocaleMode::System},
    {"en", DisplayLocaleMode::En},
    {"ko", DisplayLocaleMode::Ko},
    {"zh", DisplayLocaleMode::Zh},
};

const QString kEnUs = u"en-US"_s;
const QString kKoKr = u"ko-KR"_s;
const QString kZhCn = u"zh-CN"_s;

} // namespace

QString displayLocaleModeName(DisplayLocaleMode mode) {
    return schema::nameOf(kModeNames, mode);
}

std::optional<DisplayLocaleMode> parseDisplayLocaleMode(const QString &text) {
    return schema::lookupEnum(kModeNames, text);
}

DisplayLocaleMode readDisplayLocaleMode(const QString &text) {
    return parseDisplayLocaleMode(text).value_or(DisplayLocaleMode::System);
}

QString marketDefaultLocale(Market market) {
    return market == Market::Overseas ? kEnUs : kZhCn;
}

QString localeForMode(DisplayLocaleMode mode, const QStringList &preferredLanguages) {
    switch (mode) {
    case DisplayLocaleMode::En:
        return kEnUs;
    case DisplayLocaleMode::Ko:
        return kKoKr;
    case DisplayLocaleMode::Zh:
        return kZhCn;
    case DisplayLocaleMode::System:
        break;
    }
    // Only the first tag counts: "fr-FR" before "ko-KR" gives en-US. An empty list yields an empty
    // string, which also ends at en-US.
    const QString tag = preferredLanguages.value(0);
    if (tag.startsWith(u"ko"_s, Qt::CaseInsensitive))
        return kKoKr;
    if (tag.startsWith(u"zh"_s, Qt::CaseInsensitive))
        return kZhCn;
    return kEnUs; // "en..." and everything else: the overseas default
}

QString resolveActiveLocale(DisplayLocaleMode mode, bool enabled, Market market,
                            const QStringList &preferredLanguages) {
    // Either condition overrides even an explicit mode: Ko overseas with enabled false gives
    // en-US.
    if (!offersDisplayLanguageSwitch(market) || !enabled)
        return marketDefaultLocale(market);
    return localeForMode(mode, preferredLanguages);
}

} // namespace plix
