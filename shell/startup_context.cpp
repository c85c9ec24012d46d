/*
 * Prepares what the shell needs before it starts: a private folder and the source of the client
 * pages. buildStartupContext() picks a folder on disk or the embedded files and pairs it with a
 * `page` function that maps a path to a URL. The rest of the start is then the same for both; a
 * returned string is the error message.
 */
#include "shell/startup_context.h"

#include "app/nav/route_table.h"
#include "shell/assets/compiled_pages.h"
#include "shell/shell_log.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <functional>

using namespace Qt::StringLiterals;

namespace plix::shell {

bool ensurePrivateDir(const QString &dir) {
    if (!QDir().mkpath(dir))
        return false;
    // Set even when the folder already existed, since mkpath() succeeds for that too. The owner
    // needs the execute bit to enter it.
    return QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

std::variant<StartupContext, QString> buildStartupContext(const AssetTable &embedded, const QString &profileDir,
                                                          const QProcessEnvironment &environment) {
    std::unique_ptr<const AssetSource> source;
    std::function<std::optional<QUrl>(QStringView)> page;
    const QString sourceTree = environment.value(u"PLIX_ASSET_DIR"_s);
    if (!sourceTree.isEmpty()) {
        if (!QFileInfo(sourceTree).isDir())
            return u"PLIX_ASSET_DIR is not a folder: %1"_s.arg(sourceTree);
        auto directory = std::make_unique<DirectoryAssetSource>(sourceTree, embedded.mounts);
        if (!directory->find(kRootPage.toString()))
            return u"PLIX_ASSET_DIR has no client root page: %1"_s.arg(sourceTree);
        qCInfo(lcShell).noquote() << "serving client files from" << sourceTree;
        // A plain pointer for the lambda: moving the unique_ptr into `source` changes the owner,
        // not the object's address, so `page` keeps working below.
        const AssetSource *files = directory.get();
        page = [files](QStringView path) -> std::optional<QUrl> {
            return files->find(path.toString()) ? std::optional(assetUrl(path.toString())) : std::nullopt;
        };
        source = std::move(directory);
    } else {
        auto compiled = std::make_unique<EmbeddedAssetSource>(embedded);
        if (!compiled->contains(kRootPage.toString()))
            return u"the client files lack the root page"_s;
        page = [](QStringView path) { return compiledPageUrl(path.toString()); };
        source = std::move(compiled);
    }
    const auto startPage = page(kStartPage);
    const auto rootPage = page(kRootPage);
    // If both pages are missing, the message names the start page.
    if (!startPage || !rootPage)
        return u"the client files lack the page %1"_s.arg((startPage ? kRootPage : kStartPage).toString());
    // The tab frame page is optional: without it only the root page is warmed.
    QList<QUrl> warmPages{*rootPage};
    if (const auto frame = page(u"/"_s + app::kTabFramePage.toString()))
        warmPages << *frame;
    return StartupContext{std::make_shared<const AssetStore>(std::move(source)), profileDir, *startPage, *rootPage,
                          std::move(warmPages)};
}

} // namespace plix::shell
