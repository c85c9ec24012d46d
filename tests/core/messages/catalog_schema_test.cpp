#include "core/messages/catalog_schema.h"

#include "core/errors/error.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

QJsonObject meme(const char *id) {
    return {{u"id"_s, QString::fromLatin1(id)}, {u"filename"_s, u"a.webp"_s}, {u"url"_s, u"https://m/a"_s},
            {u"mediaKind"_s, u"STATIC_IMAGE"_s}, {u"mediaType"_s, u"image/webp"_s}, {u"durationMs"_s, QJsonValue()},
            {u"cacheKey"_s, u"k"_s}};
}

TEST(CatalogSchema, MemeCatalogSkipsWhatDoesNotRead) {
    QJsonObject motion = meme("2");
    motion[u"mediaKind"_s] = u"MOTION"_s;
    motion[u"mediaType"_s] = u"image/gif"_s;
    motion[u"durationMs"_s] = 900;
    QJsonObject png = meme("3");
    png[u"mediaType"_s] = u"image/png"_s;
    const QJsonArray catalog{
        QJsonObject{{u"id"_s, 1}, {u"name"_s, u"Cats"_s}, {u"iconUrl"_s, u"https://i"_s}, {u"custom"_s, false},
                    {u"memes"_s, QJsonArray{meme("1"), motion, png}}},
        QJsonObject{{u"id"_s, 0}, {u"name"_s, u"bad id"_s}, {u"iconUrl"_s, u""_s}, {u"custom"_s, false},
                    {u"memes"_s, QJsonArray{}}}};
    const QList<MemeCatalogGroup> groups = readMemeCatalog(catalog);
    ASSERT_EQ(groups.size(), 1);
    ASSERT_EQ(groups[0].memes.size(), 2);
    EXPECT_EQ(groups[0].memes[0].durationMs, std::nullopt);
    EXPECT_EQ(groups[0].memes[1].durationMs, 900);

    QJsonObject custom = meme("4");
    custom[u"source"_s] = u"CUSTOM"_s;
    EXPECT_EQ(readCustomMemeCatalogItem(custom).source, u"CUSTOM"_s);
    EXPECT_THROW(readCustomMemeCatalogItem(meme("5")), ValidationError) << "a custom item names its source";
    QJsonObject preset = meme("6");
    preset[u"source"_s] = u"PRESET"_s;
    EXPECT_THROW(readMemeCatalogItem(preset), ValidationError);
}

TEST(CatalogSchema, ReactionCatalog) {
    const QJsonObject like{{u"id"_s, u"like"_s}, {u"renderType"_s, u"emoji"_s}, {u"label"_s, u"Like"_s},
                           {u"description"_s, u""_s}, {u"emoji"_s, u"👍"_s}, {u"aliases"_s, QJsonArray{u"thumbs"_s}}};
    const ImReactionCatalog catalog = readImReactionCatalog(QJsonObject{
        {u"enabled"_s, true}, {u"types"_s, QJsonArray{like, QJsonObject{{u"id"_s, u"no label"_s}}}}});
    EXPECT_TRUE(catalog.enabled);
    ASSERT_EQ(catalog.types.size(), 1);
    EXPECT_EQ(catalog.types[0].aliases, QStringList{u"thumbs"_s});
    EXPECT_EQ(catalog.types[0].labelUs, std::nullopt);
    EXPECT_THROW(readImReactionCatalog(QJsonObject{{u"types"_s, QJsonArray{}}}), ValidationError);
}

} // namespace
} // namespace plix
