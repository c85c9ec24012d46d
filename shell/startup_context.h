#pragma once

#include "shell/assets/asset_store.h"

#include <QtCore/QProcessEnvironment>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <memory>
#include <variant>

namespace plix::shell {

// Everything the shell needs before it can open a window and that can be
// wrong in a broken build or install.
struct StartupContext {
    std::shared_ptr<const AssetStore> assets;
    QString profileDir;
    // The compiled-in pages, or the source tree's.
    QUrl startPage; // shown first, needing nothing of the client's
    QUrl rootPage;
    // Compiled while the composition root is built: the root page and the
    // tab frame.
    QList<QUrl> warmPages;
};

// The context, or a one-line reason it cannot be built. PLIX_ASSET_DIR (the
// source tree) replaces the compiled-in files and pages.
std::variant<StartupContext, QString> buildStartupContext(const AssetTable &embedded, const QString &profileDir,
                                                          const QProcessEnvironment &environment);

// Creates the profile folder, readable by this user only. False on failure.
bool ensurePrivateDir(const QString &dir);

} // namespace plix::shell
