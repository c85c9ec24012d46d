#pragma once

#include <QtCore/QString>
#include <QtCore/QStringView>
#include <QtCore/QVariantMap>

#include <optional>
#include <span>

namespace plix::app {

enum class RouteKind {
    Screen,      // its own page
    Tab,         // one of the four tabs of the main frame
    Placeholder, // its feature has not landed on the desktop yet
    PhoneApp,    // an area the desktop client does not offer
    Debug,       // open only while debug tools are enabled
};

// One screen path. `[name]` takes one segment, `[...name]` the rest of the path.
struct RouteEntry {
    QString pattern;
    RouteKind kind;
    QString titleKey;
    QString page; // relative to the client's root; empty: the shared page of its kind
};

struct RouteMatch {
    const RouteEntry *entry = nullptr;
    // The bracketed segments (percent-decoded) and the query parameters.
    QVariantMap params;
};

// The page of the four tabs: the signed-in frame.
inline constexpr QStringView kTabFramePage = u"features/frame/MainFrame.qml";

// Every screen path of the client, sorted by pattern.
std::span<const RouteEntry> routeTable();

// The entry that serves `path` ("/chat/dm/42?jump=1"): literal segments win
// over parameters, parameters over a rest-of-path one.
std::optional<RouteMatch> matchRoute(QStringView path);

// The page that shows an entry.
QString pageOf(const RouteEntry &entry);

} // namespace plix::app
