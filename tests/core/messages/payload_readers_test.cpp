/*
 * Covers the readers that turn a message's display payload into stickers, notebook receipts,
 * moment likes and oyster notices. Each returns an optional that is empty when something essential
 * is wrong, while lesser faults are repaired or left out. The tests start from a payload that
 * reads and then vary it, wrapping it in a message through one shared helper.
 */
#include "core/messages/payload_readers.h"

#include "message_builders.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

using test::Rec;

// Puts the value under a single payload member. The type defaults to Text, so a sticker has to
// name its own type or the reader turns it away.
ImMessage withPayload(const char *member, const QJsonValue &value, QStringView type = message_types::Text) {
    return Rec("m", 1, type).payload({{QString::fromLatin1(member), value}});
}

TEST(PayloadReaders, Stickers) {
    // The label holds only blanks on purpose: the sticker must still read, with the label absent.
    const QJsonObject random{{u"source"_s, u"RANDOM"_s}, {u"kind"_s, u"dice"_s}, {u"result"_s, u"6"_s},
                             {u"label"_s, u"  "_s}, {u"variant"_s, u"a"_s}, {u"assetVersion"_s, u"2"_s},
                             {u"filename"_s, u"d.webp"_s}, {u"url"_s, u"https://s/d"_s},
                             {u"stillUrl"_s, u"https://s/d.png"_s}, {u"durationMs"_s, 1200}};
    // Has no duration and is still valid; only the random kind requires one.
    const QJsonObject preset{{u"source"_s, u"PRESET"_s}, {u"memeId"_s, 7}, {u"filename"_s, u"a.gif"_s},
                             {u"url"_s, u"https://s/a"_s}, {u"mediaType"_s, u"image/gif"_s}};
    struct Row {
        const char *name;
        QJsonObject sticker;
        bool valid;
    };
    // Each variant copies a valid sticker and changes one field, so a wrong verdict points at that
    // field. Changing the copy leaves the original as it was, because Qt's JSON objects detach on
    // write.
    QJsonObject randomWithoutDuration = random;
    randomWithoutDuration.remove(u"durationMs"_s);
    QJsonObject unknownKind = random;
    unknownKind[u"kind"_s] = u"coin"_s;
    QJsonObject zeroMeme = preset;
    zeroMeme[u"memeId"_s] = 0;
    QJsonObject badMediaType = preset;
    badMediaType[u"mediaType"_s] = u"image/png"_s;
    const Row rows[] = {
        {"random", random, true},          {"preset", preset, true},
        {"random without duration", randomWithoutDuration, false},
        {"unknown random kind", unknownKind, false},
        {"meme id not positive", zeroMeme, false},
        {"unknown media type", badMediaType, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(messageSticker(withPayload("sticker", row.sticker, message_types::Sticker)).has_value(), row.valid);
    }
    const ImSticker dice = *messageSticker(withPayload("sticker", random, message_types::Sticker));
    EXPECT_EQ(dice.label, std::nullopt) << "an empty label is left out";
    EXPECT_EQ(dice.durationMs, 1200);
    EXPECT_FALSE(messageSticker(withPayload("sticker", preset))) << "only STICKER records";
}

TEST(PayloadReaders, NotebookReceiptsListEachPathOnceWithTheScratchPageLast) {
    const auto item = [](const char *path, const char *title, const char *action) {
        return QJsonObject{{u"path"_s, QString::fromLatin1(path)}, {u"title"_s, QString::fromLatin1(title)},
                           {u"updatedAt"_s, u"2026-01-02T03:04:05Z"_s}, {u"action"_s, QString::fromLatin1(action)}};
    };
    // Five items go in and four come out. The second entry for "/trip/plan.v2.md" is dropped, so
    // the first one's action "created" stays and the title "again" is lost. "/notebook.md" arrives
    // first but is listed last; the others keep their order.
    const QJsonObject receipt{
        {u"v"_s, 1},
        {u"items"_s, QJsonArray{item("/notebook.md", " Scratch ", "updated"), item("/trip/plan.v2.md", " ", "created"),
                                item("/trip/plan.v2.md", "again", "updated"), item("/.hidden", "", "x"),
                                item("/b.md", " Budget ", "updated")}}};
    const auto items = messageNotebookReceipt(withPayload("notebookReceipt", receipt));
    ASSERT_TRUE(items);
    struct Expected {
        const char *path, *title, *kind, *action;
    };
    // A blank title falls back to the file name without its last extension, so "plan.v2.md" gives
    // "plan.v2". The name ".hidden" stays whole, as its only dot comes first. The unknown action
    // "x" reads as "updated".
    const Expected expected[] = {{"/trip/plan.v2.md", "plan.v2", "note", "created"},
                                 {"/.hidden", ".hidden", "note", "updated"},
                                 {"/b.md", "Budget", "note", "updated"},
                                 {"/notebook.md", "Scratch", "scratch", "updated"}};
    // Must stop the test on a mismatch, since the loop runs over the items and would index past
    // the end of the expected rows.
    ASSERT_EQ(items->size(), std::size(expected));
    for (qsizetype i = 0; i < items->size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((*items)[i].path, QString::fromLatin1(expected[i].path));
        EXPECT_EQ((*items)[i].title, QString::fromLatin1(expected[i].title));
        EXPECT_EQ((*items)[i].kind, QString::fromLatin1(expected[i].kind));
        EXPECT_EQ((*items)[i].action, QString::fromLatin1(expected[i].action));
    }
    // These are the milliseconds for 2026-01-02T03:04:05Z, so the time is read as UTC and not as
    // local time.
    EXPECT_EQ(items->first().updatedAtMs, 1767323045000.0);

    // Only version 1 was accepted above; another version gives no receipt at all, and neither does
    // an empty item list.
    QJsonObject version2 = receipt;
    version2[u"v"_s] = 2;
    EXPECT_FALSE(messageNotebookReceipt(withPayload("notebookReceipt", version2)));
    EXPECT_FALSE(messageNotebookReceipt(withPayload("notebookReceipt", QJsonObject{{u"v"_s, 1}, {u"items"_s, QJsonArray{}}})));
}

// Faults inside an item do not cost the item: the excerpt 5 is not text and becomes empty, and the
// image "bad" only leaves out the thumbnail. Names and URLs are trimmed, and a name made of blanks
// counts as absent. The given count of 1 is raised to 2 because two items were read. With no items
// there is no notice.
TEST(PayloadReaders, MomentLikesAndOysterNotices) {
    const QJsonObject like{{u"likerName"_s, u" Ann "_s}, {u"ownerName"_s, u"  "_s}, {u"count"_s, 1},
                           {u"items"_s, QJsonArray{QJsonObject{{u"momentId"_s, u"a"_s}, {u"excerpt"_s, 5},
                                                               {u"image"_s, QJsonObject{{u"url"_s, u" https://i "_s}}}},
                                                   QJsonObject{{u"momentId"_s, u"b"_s}, {u"image"_s, u"bad"_s}}}}};
    const auto read = messageMomentLike(withPayload("momentLike", like));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->likerName, u"Ann"_s);
    EXPECT_EQ(read->ownerName, std::nullopt);
    EXPECT_EQ(read->count, 2) << "never fewer than the items";
    EXPECT_EQ(read->items[0].excerpt, u""_s);
    EXPECT_EQ(read->items[0].thumbnailUrl, u"https://i"_s);
    EXPECT_EQ(read->items[1].thumbnailUrl, std::nullopt);
    EXPECT_FALSE(messageMomentLike(withPayload("momentLike", QJsonObject{{u"items"_s, QJsonArray{}}})));

    struct Row {
        QJsonObject notice;
        bool valid;
    };
    const QJsonObject oyster{{u"kind"_s, u"HARVEST"_s}, {u"spaceNo"_s, u"sp_1-a"_s}, {u"count"_s, 3}};
    // Works on a copy, so every row differs from the valid notice in one field only.
    const auto with = [&oyster](const char *key, const QJsonValue &value) {
        QJsonObject changed = oyster;
        changed[QString::fromLatin1(key)] = value;
        return changed;
    };
    // Optional fields are checked once they are present: the base has no rewardId and reads, but
    // an empty one refuses the notice. The limits differ by field, as 65 characters are too many
    // for spaceNo while 128 are fine for visitClaimId. A space inside spaceNo is refused too.
    const Row rows[] = {
        {oyster, true},
        {with("category", u"SSR"_s), true},
        {with("spaceNo", u"sp 1"_s), false},
        {with("spaceNo", QString(65, u'a')), false},
        {with("count", 0), false},
        {with("kind", u"EATEN"_s), false},
        {with("rewardId", u""_s), false},
        {with("visitClaimId", QString(128, u'v')), true},
    };
    // The rows have no names, so a failure prints the payload itself.
    for (const Row &row : rows)
        EXPECT_EQ(messageOysterNotice(withPayload("oysterNotice", row.notice)).has_value(), row.valid)
            << QJsonDocument(row.notice).toJson().toStdString();
}

} // namespace
} // namespace plix
