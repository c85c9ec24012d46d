#pragma once

#include "core/env/market.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace plix {

// The display language a user may pick when the service allows it.
enum class DisplayLocaleMode { System, En, Ko, Zh };

// "system", "en", "ko" or "zh".
QString displayLocaleModeName(DisplayLocaleMode mode);
// One of the four names exactly, or nothing.
std::optional<DisplayLocaleMode> parseDisplayLocaleMode(const QString &text);
// As above, with anything else read as System.
DisplayLocaleMode readDisplayLocaleMode(const QString &text);

// The locale every text falls back to: "en-US" overseas, "zh-CN" in cn.
QString marketDefaultLocale(Market market);

// "en-US", "ko-KR" or "zh-CN". System follows the device's first preferred
// language tag, falling back to the overseas default.
QString localeForMode(DisplayLocaleMode mode, const QStringList &preferredLanguages);

// The locale the client shows: the mode's locale in a market with the
// language switch when the service enabled the choice, otherwise the market
// default.
QString resolveActiveLocale(DisplayLocaleMode mode, bool enabled, Market market,
                            const QStringList &preferredLanguages);

} // namespace plix
