// The pages compiled into the binary are the packed client pages, file for
// file and byte for byte, at the same paths: the shell shows the compiled
// ones, PLIX_ASSET_DIR the source tree, and both must be the same client.
#include "shell/assets/asset_entry.h"
#include "shell/assets/asset_source.h"
#include "shell/assets/compiled_pages.h"

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QSet>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(CompiledPages, MirrorThePackedPages) {
    const plix::shell::AssetTable table = plix::shell::embeddedAssets();
    const plix::shell::EmbeddedAssetSource packed(table);
    QSet<QString> packedPages;
    for (const auto &entry : table.entries) {
        const QString path = QString::fromUtf8(entry.path.data(), qsizetype(entry.path.size()));
        // The tray panel is a page of its own window, not of the client.
        if (!path.endsWith(u".qml"_s) || path.startsWith(u"/panel/"_s))
            continue;
        packedPages.insert(path);
        const auto url = plix::shell::compiledPageUrl(path);
        ASSERT_TRUE(url) << path.toStdString();
        QFile compiled(u':' + url->path());
        ASSERT_TRUE(compiled.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(compiled.readAll(), packed.find(path)->body) << path.toStdString();
    }
    EXPECT_TRUE(packedPages.contains(u"/index.qml"_s));
    EXPECT_TRUE(packedPages.contains(u"/features/frame/MainFrame.qml"_s));

    const QString root = u':' + plix::shell::kCompiledPagesRoot.toString();
    QDirIterator it(root, {u"*.qml"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next().mid(root.size());
        EXPECT_TRUE(packedPages.contains(path)) << "compiled but not packed: " << path.toStdString();
    }
    EXPECT_FALSE(plix::shell::compiledPageUrl(u"/no-such-page.qml"_s));
}
