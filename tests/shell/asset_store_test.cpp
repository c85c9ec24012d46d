// Serving the client files: the lookup order, the engine's own lookups, the
// packed table against the files on disk, and the development source.
#include "shell/assets/asset_store.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace plix::shell;

namespace plix::shell {
AssetTable fixtureAssets();
}

namespace {

// The macro is a string literal that the compiler joins with the suffix. The root lies three
// levels above the fixture folder, and the directory source gets it together with the mounts.
const QString kFixtureRoot = QStringLiteral(PLIX_FIXTURE_DIR "/../../..");

// Both sources use the mounts of the same table, so each parameterised test demands the same
// answers from the disk as from the packed data.
std::unique_ptr<const AssetSource> makeSource(bool fromDisk) {
    if (fromDisk)
        return std::make_unique<DirectoryAssetSource>(kFixtureRoot, fixtureAssets().mounts);
    return std::make_unique<EmbeddedAssetSource>(fixtureAssets());
}

struct LookupCase {
    const char *request;
    const char *served; // empty: not found
};

// Names are tried in a fixed order and the first that exists is served. /settings is tried as
// itself, then as /settings.qml, then as /settings/index.qml, which exists. /chat/group/42 fails
// all three and ends at /index.qml. Names ending in .qml or .js and qmldir skip these steps, while
// a missing .png still gets the root page.
const LookupCase kLookups[] = {
    {"/settings/desktop-login", "/settings/desktop-login.qml"}, // the path as a page
    {"/settings/desktop-login.qml", "/settings/desktop-login.qml"},
    {"/settings", "/settings/index.qml"},  // the folder's index page
    {"/settings/", "/settings/index.qml"},
    {"/", "/index.qml"},
    {"/chat/group/42", "/index.qml"},      // unknown: the root page
    {"/files/readme.txt", "/files/readme.txt"},
    {"/files/missing.png", "/index.qml"},
    {"/notes/page", "/notes/page.qml"},
    {"settings", "/settings/index.qml"},   // relative request paths are rooted
    // The engine's own lookups: exact or nothing, never the root page.
    {"/qmldir", "/qmldir"},                // generated: the root has components
    {"/widgets/qmldir", "/widgets/qmldir"},
    {"/settings/qmldir", ""},              // no components there
    {"/files/qmldir", ""},
    {"/Missing.qml", ""},
    {"/lib/missing.js", ""},
    // Nothing outside the mounted folders.
    {"/../CMakeLists.txt", "/index.qml"},
    {"/files/../../asset_store_test.cpp", "/index.qml"},
};

class AssetStoreTest : public ::testing::TestWithParam<bool> {};

TEST_P(AssetStoreTest, LookupOrder) {
    const AssetStore store(makeSource(GetParam()));
    for (const auto &c : kLookups) {
        SCOPED_TRACE(c.request);
        const auto served = store.serve(QString::fromUtf8(c.request));
        // An empty string starts with its terminator, so this is false for the rows marked as not
        // found.
        if (*c.served) {
            ASSERT_TRUE(served.has_value());
            EXPECT_EQ(served->path, QString::fromUtf8(c.served));
        } else {
            // The streamed path is evaluated only if the check fails, which is exactly when served
            // holds a value.
            EXPECT_FALSE(served.has_value()) << served->path.toStdString();
        }
    }
}

TEST_P(AssetStoreTest, ServesTheFilesAsTheyAreWithTheirType) {
    const AssetStore store(makeSource(GetParam()));
    const struct {
        const char *request;
        const char *file;
        const char *type;
    } files[] = {
        {"/settings/desktop-login", "pages/settings/desktop-login.qml", "text/x-qml; charset=utf-8"},
        {"/files/data.json", "files/data.json", "application/json"},
        {"/files/readme.txt", "files/readme.txt", "text/plain; charset=utf-8"},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.request);
        // Opened without the Text flag, so line endings are not converted and the comparison below
        // is byte for byte. The request and the file differ in their folder: /settings comes from
        // pages/settings.
        QFile disk(QStringLiteral(PLIX_FIXTURE_DIR "/") + QString::fromUtf8(f.file));
        ASSERT_TRUE(disk.open(QIODevice::ReadOnly));
        const auto served = store.serve(QString::fromUtf8(f.request));
        ASSERT_TRUE(served.has_value());
        EXPECT_EQ(served->asset.body, disk.readAll());
        EXPECT_EQ(served->asset.contentType, QByteArray(f.type));
    }
}

TEST_P(AssetStoreTest, GeneratedQmldirListsTheFolderComponents) {
    const AssetStore store(makeSource(GetParam()));
    // Each line gives a type name and its file. The lower-case index.qml and, in notes, page.qml
    // are not listed, as QML type names begin with a capital.
    EXPECT_EQ(store.serve(u"/qmldir"_s)->asset.body, QByteArray("Badge Badge.qml\n"));
    EXPECT_EQ(store.serve(u"/notes/qmldir"_s)->asset.body, QByteArray("Badge2 Badge2.qml\n"));
}

// Bool() supplies false and true; the lambda turns them into readable test names.
INSTANTIATE_TEST_SUITE_P(Sources, AssetStoreTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "SourceTree" : "Embedded"; });

TEST(AssetStoreLog, EachFallbackNamesTheRequestAndTheNextName) {
    // Static, because a message handler is a plain function pointer and its lambda cannot capture.
    // The list outlives the test, so it is cleared for repeated runs.
    static QStringList messages;
    messages.clear();
    const auto previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { messages << text; });
    const AssetStore store(std::make_unique<EmbeddedAssetSource>(fixtureAssets()));
    store.serve(u"/chat/dm/7"_s);
    // The handler applies to the whole process. It is put back before the first ASSERT, since a
    // failed one returns at once and would leave it installed.
    qInstallMessageHandler(previous);
    // Four names are tried for /chat/dm/7: the path, the path with .qml, its index page and the
    // root page. That makes three steps from one name to the next, with one message each.
    ASSERT_EQ(messages.size(), 3);
    EXPECT_TRUE(messages[0].contains(u"/chat/dm/7 not found as /chat/dm/7 - trying /chat/dm/7.qml"_s));
    EXPECT_TRUE(messages[1].contains(u"trying /chat/dm/7/index.qml"_s));
    EXPECT_TRUE(messages[2].contains(u"trying /index.qml"_s));
}

TEST(AssetTable, IsSortedForLookup) {
    const AssetTable table = fixtureAssets();
    // With no entries the loop below would pass without comparing anything.
    ASSERT_FALSE(table.entries.empty());
    // Compares each entry with the one before it. The strict less-than rules out duplicate paths
    // as well as a wrong order.
    for (std::size_t i = 1; i < table.entries.size(); ++i)
        EXPECT_LT(table.entries[i - 1].path, table.entries[i].path);
}

} // namespace
