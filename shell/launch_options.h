#pragma once

#include "core/env/environment_overrides.h"

#include <QtCore/QProcessEnvironment>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace plix::shell {

struct AppConfig;

struct LaunchOptions {
    QString profileDir; // key-value store, secrets and caches; one instance per profile
    EnvironmentOverride addresses;
    // A "plix:" link given by the desktop; checked in full by whoever opens it.
    std::optional<QString> link;
};

// What the command line asks for. Read before any window system is touched,
// so that --help and --version work without a display.
struct LaunchRequest {
    bool run = false;
    int exitCode = 0;  // when not running
    QString output;    // for standard output
    QString error;     // for standard error
    LaunchOptions options;
};

LaunchRequest parseLaunch(const QStringList &arguments, const QProcessEnvironment &environment,
                          const AppConfig &config);

} // namespace plix::shell
