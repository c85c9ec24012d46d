/*
 * Tests the two sticker lists and their file naming over a real HttpClient and MemeApi, with only
 * the transport faked. Answers are looked up by URL path, and requested paths are logged so that
 * tests can count what was sent. CustomStickerStore needs a scope before it is used, and then
 * mixes the stored list with the service's; DefaultStickerCatalog starts from a preset and swaps
 * in a download. A second object on the same storage stands for a later run of the program.
 */
#include "core/reactions/sticker_catalogs.h"

#include "core/http/fake_transport.h"
#include "core/http/http_client.h"
#include "core/im/meme_api.h"
#include "core/reactions/held_reads.h"
#include "core/storage/memory_key_value_store.h"
#include "core/time/manual_clock.h"
#include "support/await.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// The HTTP status and the code inside the body are set separately, since failures are told apart
// by the body's code too. Without data the field is null.
TransportResponse envelope(int status, int code, const QJsonValue &data = QJsonValue()) {
    return {status, status < 300,
            QJsonDocument(QJsonObject{{u"code"_s, code}, {u"message"_s, u""_s}, {u"data"_s, data}}).toJson()};
}

QJsonObject customItem(const QString &id) {
    return {{u"id"_s, id},
            {u"filename"_s, id + u".gif"_s},
            {u"url"_s, u"https://cdn.tld/"_s + id + u".gif"_s},
            {u"source"_s, u"CUSTOM"_s},
            {u"mediaKind"_s, u"STATIC_IMAGE"_s},
            {u"mediaType"_s, u"image/gif"_s},
            {u"cacheKey"_s, u"custom/"_s + id}};
}

QStringList idsOf(const QList<MemeCatalogItem> &items) {
    QStringList out;
    for (const auto &item : items)
        out << item.id;
    return out;
}

class StickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A path without a prepared answer succeeds with null data, which is why the delete and
        // move calls below need no entry of their own. The path is logged first, so failed
        // requests count as well.
        transport.respond = [this](const TransportRequest &request) {
            const QString path = QUrl(request.url).path();
            paths << path;
            if (const auto at = answers.constFind(path); at != answers.cend())
                return *at;
            return envelope(200, 0);
        };
        HttpClientConfig config;
        config.baseUrl = [] { return u"https://api.test"_s; };
        config.transport = &transport;
        config.clock = &clock;
        config.getContext = [] { return RequestContext{u"token"_s, {}}; };
        http = createHttpClient(std::move(config));
        api = std::make_unique<MemeApi>(*http);
    }

    ManualClock clock;
    test::FakeTransport transport;
    MemoryKeyValueStore storage;
    // The API object is built on *http and is declared after it, so it is destroyed first.
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<MemeApi> api;
    QHash<QString, TransportResponse> answers;
    QStringList paths;
};

TEST_F(StickerTest, CustomStickersAreDeletedMovedAndClonedInTheStoredList) {
    answers.insert(u"/api/meme/catalog"_s,
                   envelope(200, 0, QJsonArray{QJsonObject{{u"id"_s, 9}, {u"name"_s, u"Mine"_s}, {u"iconUrl"_s, u""_s},
                                                           {u"custom"_s, true},
                                                           {u"memes"_s, QJsonArray{customItem(u"1"_s), customItem(u"2"_s),
                                                                                    customItem(u"3"_s)}}}}));
    answers.insert(u"/api/meme/custom/clone"_s, envelope(200, 0, customItem(u"7"_s)));
    // From the served 1, 2, 3, removing 2 leaves 1, 3; moving 3 to the front gives 3, 1; the clone
    // is put first, giving 7, 3, 1. The clone's item comes from the service's answer, not from the
    // number passed in.
    CustomStickerStore store(*api, storage);
    test::await(store.setScope(u"prod"_s, u"42"_s));
    test::await(store.refresh());
    test::await(store.remove(u"2"_s));
    test::await(store.moveToFront(u"3"_s));
    test::await(store.clone(7));
    EXPECT_EQ(idsOf(store.items()), (QStringList{u"7"_s, u"3"_s, u"1"_s}));
    EXPECT_TRUE(paths.contains(u"/api/meme/custom/2/delete"_s));
    EXPECT_TRUE(paths.contains(u"/api/meme/custom/3/move-to-front"_s));

    // No refresh here: the list can only come from storage, where each change above must have been
    // written. User 43 has nothing stored and must not see the list of 42.
    CustomStickerStore again(*api, storage);
    test::await(again.setScope(u"prod"_s, u"42"_s));
    EXPECT_EQ(idsOf(again.items()), (QStringList{u"7"_s, u"3"_s, u"1"_s})) << "kept per user";
    test::await(again.setScope(u"prod"_s, u"43"_s));
    EXPECT_TRUE(again.items().isEmpty());
}

TEST_F(StickerTest, TheServicesListWinsOverAStoredOneThatArrivesAfterIt) {
    answers.insert(u"/api/meme/catalog"_s,
                   envelope(200, 0, QJsonArray{QJsonObject{{u"id"_s, 9}, {u"name"_s, u"Mine"_s}, {u"iconUrl"_s, u""_s},
                                                           {u"custom"_s, true},
                                                           {u"memes"_s, QJsonArray{customItem(u"9"_s)}}}}));
    test::HeldReads held;
    // Written to the inner store, behind the held reads, so the old list is in place before the
    // store under test asks for it.
    test::await(held.inner.set(u"@plix/custom_meme_catalog_v1:prod:42"_s,
                               QString::fromUtf8(QJsonDocument(QJsonArray{customItem(u"1"_s)}).toJson())));
    CustomStickerStore store(*api, held);
    // The scope's read hangs while the refresh completes with item 9. When the read is released it
    // brings item 1, which is older than what the service said and has to be dropped.
    auto scoping = store.setScope(u"prod"_s, u"42"_s);
    test::await(store.refresh());
    held.released.resolve();
    test::await(std::move(scoping));
    EXPECT_EQ(idsOf(store.items()), QStringList{u"9"_s});
}

TEST_F(StickerTest, FailuresSayWhichTextToShowAndLeaveTheListAlone) {
    CustomStickerStore store(*api, storage);
    test::await(store.setScope(u"prod"_s, u"42"_s));
    // Awaits the task and returns the error's kind. Success gives nullopt, which matches no
    // expected kind, so a call that wrongly succeeds fails the comparison. Other exception types
    // are not caught here.
    const auto kindOf = [](auto task) {
        try {
            test::await(std::move(task));
        } catch (const CustomStickerError &error) {
            return std::optional(error.kind());
        }
        return std::optional<CustomStickerError::Kind>();
    };
    // The limit code in the body is what makes this Full; the same path with an ordinary error
    // gives Failed. Inserting again for a path replaces the earlier answer.
    answers.insert(u"/api/meme/custom/clone"_s, envelope(409, kCustomStickerLimitCode));
    EXPECT_EQ(kindOf(store.clone(5)), CustomStickerError::Kind::Full);
    answers.insert(u"/api/meme/custom/clone"_s, envelope(500, 500));
    EXPECT_EQ(kindOf(store.clone(5)), CustomStickerError::Kind::Failed);
    answers.insert(u"/api/meme/custom/1/delete"_s, envelope(404, 404));
    EXPECT_EQ(kindOf(store.remove(u"1"_s)), CustomStickerError::Kind::Failed);
    // Counted just before the call, so the comparison below sees the requests of addFromFiles
    // alone.
    const int sent = int(paths.size());
    EXPECT_EQ(kindOf(store.addFromFiles({QUrl(u"file:///a.png"_s), QUrl(u"file:///b.png"_s)})),
              CustomStickerError::Kind::NoCodec);
    EXPECT_EQ(paths.size(), sent) << "the batch stops before anything is sent";
    EXPECT_TRUE(store.items().isEmpty());
}

TEST_F(StickerTest, DefaultCatalogStartsFromThePresetAndReplacesItWithANonEmptyDownloadOnce) {
    const QJsonArray served{QJsonObject{{u"id"_s, 3}, {u"name"_s, u"Memes"_s}, {u"iconUrl"_s, u"https://cdn.tld/i.gif"_s},
                                        {u"custom"_s, false}, {u"memes"_s, QJsonArray{customItem(u"m1"_s)}}}};
    answers.insert(u"/api/meme/default"_s, envelope(200, 0, QJsonArray()));
    DefaultStickerCatalog catalog(*api, storage);
    EXPECT_EQ(catalog.groups(), presetMemeCatalog());
    test::await(catalog.load());
    EXPECT_EQ(catalog.groups(), presetMemeCatalog()) << "an empty answer replaces nothing";
    // A full answer is ready now, but the same object does not ask again: its one attempt was
    // spent on the empty answer.
    answers.insert(u"/api/meme/default"_s, envelope(200, 0, served));
    test::await(catalog.load());
    EXPECT_EQ(paths.count(u"/api/meme/default"_s), 1) << "tried once per run";

    // A new object may try again, and its download replaces the whole preset, leaving one group.
    DefaultStickerCatalog next(*api, storage);
    test::await(next.load());
    ASSERT_EQ(next.groups().size(), 1);
    EXPECT_EQ(next.groups().first().name, u"Memes"_s);
    DefaultStickerCatalog stored(*api, storage);
    // The service now fails, so the group's name can come only from what the previous object
    // stored.
    answers.insert(u"/api/meme/default"_s, envelope(500, 500));
    test::await(stored.load());
    EXPECT_EQ(stored.groups().first().name, u"Memes"_s) << "the stored download stands";
}

TEST(StickerFiles, NamesFromTheServiceNeverReachThePath) {
    // The name is 64 hex digits plus an extension taken from the media type, so the slashes and
    // dots of the key cannot end up in it. An unsuitable type such as text/html adds no extension,
    // which leaves exactly 64 characters.
    const QString name = stickerCacheFileName(u"../../etc/passwd"_s, u"image/gif"_s);
    EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{64}\\.gif$"_s).match(name).hasMatch()) << name.toStdString();
    EXPECT_EQ(stickerCacheFileName(u"a/b"_s, u"text/html"_s).size(), 64);
    EXPECT_NE(stickerCacheFileName(u"a"_s), stickerCacheFileName(u"b"_s));

    auto groups = presetMemeCatalog();
    groups.append({.id = 5, .name = u"x"_s, .iconUrl = u"https://cdn.tld/icon.gif"_s});
    groups.first().memes.append({.id = u"r"_s, .url = u"https://cdn.tld/r.gif"_s});
    // Just the two additions are expected, so the preset's own entries yield no targets. Icons
    // come before stickers: icon.gif is in the last group and r.gif in the first.
    EXPECT_EQ(stickerPrefetchTargets(groups),
              (QList<QUrl>{QUrl(u"https://cdn.tld/icon.gif"_s), QUrl(u"https://cdn.tld/r.gif"_s)}));
}

} // namespace
} // namespace plix
