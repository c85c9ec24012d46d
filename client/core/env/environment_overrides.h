#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

class QCommandLineParser;
class QProcessEnvironment;

namespace plix {

// Service addresses that replace the environment table's entry. A missing
// value leaves the table's own address in place.
struct EnvironmentOverride {
    std::optional<QString> apiBaseUrl;
    std::optional<QString> wsUrl;

    bool isEmpty() const { return !apiBaseUrl && !wsUrl; }
    friend bool operator==(const EnvironmentOverride &, const EnvironmentOverride &) = default;
};

// The build-time overrides; empty settings count as absent.
EnvironmentOverride buildEnvironmentOverride();

// Accepts https anywhere and http only towards a loopback host; returns the
// origin without a trailing slash, or nothing when the address is refused.
std::optional<QString> acceptApiOrigin(const QString &text);
// The same rule for the realtime URL with wss and ws.
std::optional<QString> acceptWsUrl(const QString &text);

// Run-time overrides: --api-origin / --ws-url, else PLIX_API_ORIGIN /
// PLIX_WS_URL. Refused addresses are left out and described in `errors`.
struct RuntimeOverrides {
    EnvironmentOverride addresses;
    QStringList errors;
};

void addRuntimeOverrideOptions(QCommandLineParser &parser);
RuntimeOverrides readRuntimeOverrides(const QCommandLineParser &parser, const QProcessEnvironment &environment);

} // namespace plix
