#include "core/launch/display_locale.h"

#include <array>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

struct ModeName {
    DisplayLocaleMode mode;
    QLatin1StringView name;
};

constexpr std::array kModeNames{
    ModeName{DisplayLocaleMode::System, "system"_L1},
    ModeName{DisplayLocaleMode::En, "en"_L1},
    ModeName{DisplayLocaleMode::Ko, "ko"_L1},
    ModeName{DisplayLocaleMode::Zh, "zh"_L1},
};

const QString kEnUs = u"en-US"_s;
const QString kKoKr = u"ko-KR"_s;
const QString kZhCn = u"zh-CN"_s;

} // namespace

QString displayLocaleModeName(DisplayLocaleMode mode) {
    for (const ModeName &entry : kModeNames) {
        if (entry.mode == mode)
            return entry.name;
    }
    return u"system"_s;
}

std::optional<DisplayLocaleMode> parseDisplayLocaleMode(const QString &text) {
    for (const ModeName &entry : kModeNames) {
        if (text == entry.name)
            return entry.mode;
    }
    return std::nullopt;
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
    const QString tag = preferredLanguages.value(0);
    if (tag.startsWith(u"ko"_s, Qt::CaseInsensitive))
        return kKoKr;
    if (tag.startsWith(u"zh"_s, Qt::CaseInsensitive))
        return kZhCn;
    return kEnUs; // "en..." and everything else: the overseas default
}

QString resolveActiveLocale(DisplayLocaleMode mode, bool enabled, Market market,
                            const QStringList &preferredLanguages) {
    if (!offersDisplayLanguageSwitch(market) || !enabled)
        return marketDefaultLocale(market);
    return localeForMode(mode, preferredLanguages);
}

} // namespace plix
