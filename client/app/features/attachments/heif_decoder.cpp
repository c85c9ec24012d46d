/*
 * Forwards HEIF reading to a module that is looked up at run time, so the program starts without
 * it. The first call tries the candidate paths in order and keeps the first table whose version
 * matches. Without a usable module both functions answer as they do for an unreadable file: no
 * size, or a null image.
 */
#include "app/features/attachments/heif_decoder.h"

#include "app/features/attachments/heif/heif_module_api.h"
#include "core/logging/categories.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QLibrary>

namespace plix::app {
namespace {

// Installed beside the program's libraries; in the build tree where the
// build put it.
QStringList modulePaths() {
    QStringList paths;
    if (QCoreApplication::instance())
        paths << QCoreApplication::applicationDirPath() + QString::fromUtf8("/../" PLIX_HEIF_MODULE_INSTALL_PATH);
    paths << QString::fromUtf8(PLIX_HEIF_MODULE_BUILD_PATH);
    return paths;
}

// Loaded on the first HEIF file, on whichever thread reads it, and kept.
const HeifModuleApi *loadModule() {
    for (const QString &path : modulePaths()) {
        if (!QFileInfo::exists(path))
            continue;
        // Destroying a QLibrary does not unload the library, so the returned table outlives this
        // local.
        QLibrary library(path);
        const auto entry =
            reinterpret_cast<const HeifModuleApi *(*)()>(library.resolve(PLIX_HEIF_MODULE_ENTRY));
        if (!entry) {
            qCWarning(lcApp) << "the HEIF module does not load:" << library.errorString();
            continue;
        }
        const HeifModuleApi *api = entry();
        // Checked before any function pointer is used, as a different version may lay the table
        // out differently.
        if (api && api->version == HeifModuleApi::kVersion)
            return api;
        qCWarning(lcApp) << "the HEIF module is of another build";
    }
    qCWarning(lcApp) << "no HEIF module: HEIF photos cannot be read";
    return nullptr;
}

const HeifModuleApi *module() {
    // A static local is initialized once, even when threads race for it. A failed search is kept
    // as null as well, so it is neither repeated nor logged again until a restart.
    static const HeifModuleApi *const api = loadModule();
    return api;
}

} // namespace

std::optional<QSize> heifSize(const QByteArray &bytes) {
    const HeifModuleApi *api = module();
    return api ? api->size(bytes) : std::nullopt;
}

QImage decodeHeif(const QByteArray &bytes) {
    const HeifModuleApi *api = module();
    return api ? api->decode(bytes) : QImage();
}

} // namespace plix::app
