#include "shell/startup_context.h"

#include "shell/assets/compiled_pages.h"
#include "shell/shell_log.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

using namespace Qt::StringLiterals;

namespace plix::shell {

bool ensurePrivateDir(const QString &dir) {
    if (!QDir().mkpath(dir))
        return false;
    return QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

std::variant<StartupContext, QString> buildStartupContext(const AssetTable &embedded, const QString &profileDir,
                                                          const QProcessEnvironment &environment) {
    std::unique_ptr<const AssetSource> source;
    QUrl rootPage;
    const QString sourceTree = environment.value(u"PLIX_ASSET_DIR"_s);
    if (!sourceTree.isEmpty()) {
        if (!QFileInfo(sourceTree).isDir())
            return u"PLIX_ASSET_DIR is not a folder: %1"_s.arg(sourceTree);
        auto directory = std::make_unique<DirectoryAssetSource>(sourceTree, embedded.mounts);
        if (!directory->find(kRootPage.toString()))
            return u"PLIX_ASSET_DIR has no client root page: %1"_s.arg(sourceTree);
        qCInfo(lcShell).noquote() << "serving client files from" << sourceTree;
        source = std::move(directory);
        rootPage = assetUrl(kRootPage.toString());
    } else {
        auto compiled = std::make_unique<EmbeddedAssetSource>(embedded);
        const auto page = compiledPageUrl(kRootPage.toString());
        if (!compiled->contains(kRootPage.toString()) || !page)
            return u"the client files lack the root page"_s;
        source = std::move(compiled);
        rootPage = *page;
    }
    return StartupContext{std::make_shared<const AssetStore>(std::move(source)), profileDir, rootPage};
}

} // namespace plix::shell
