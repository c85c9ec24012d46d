/*
 * Checks how a mini-app notice is read from a message payload, which language its text segments
 * suggest, and how its actor is replaced by another name. The two helpers build a payload around a
 * list of segments and read it back, so the rewrite tests start from a parsed notice and not from
 * JSON.
 */
#include "core/messages/mini_app_notice.h"

#include "message_builders.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Keeps the given order, which matters because the rewritten sentence is put together in segment
// order.
QJsonArray segments(std::initializer_list<std::pair<const char *, QString>> parts) {
    QJsonArray array;
    for (const auto &[type, value] : parts)
        array.append(QJsonObject{{u"t"_s, QString::fromLatin1(type)}, {u"v"_s, value}});
    return array;
}

// Dereferences the result unchecked, so the fixed fields must stay valid. The plain text does not
// depend on the segments, which lets a test tell the fallback from a rewrite.
ImMiniAppNotice notice(const QJsonArray &parts) {
    const QJsonObject payload{{u"schema"_s, u"miniapp.notice.v1"_s}, {u"text"_s, u"Ann pinned Gomoku"_s},
                              {u"kind"_s, u"pin"_s},       {u"appKey"_s, u"gomoku"_s},
                              {u"pinAction"_s, u"sideways"_s}, {u"segments"_s, parts}};
    return *messageMiniAppNotice(test::Rec("m", 1).payload(payload));
}

TEST(MiniAppNotice, ReadsTheWholePayload) {
    const ImMiniAppNotice read = notice(segments({{"actor", u"Ann"_s}, {"text", u" pinned Gomoku"_s}}));
    EXPECT_EQ(read.appKey, u"gomoku"_s);
    EXPECT_EQ(read.pinAction, std::nullopt) << "an invalid optional field is absent";
    struct Row {
        QJsonObject payload;
        bool valid;
    };
    // The schema may be missing but must match when present. An empty text or an unknown kind
    // refuses the whole notice, unlike the bad pinAction above.
    const Row rows[] = {
        {{{u"text"_s, u"t"_s}, {u"kind"_s, u"data"_s}, {u"appKey"_s, u"k"_s}}, true},
        {{{u"schema"_s, u"other.v1"_s}, {u"text"_s, u"t"_s}, {u"kind"_s, u"data"_s}, {u"appKey"_s, u"k"_s}}, false},
        {{{u"text"_s, u""_s}, {u"kind"_s, u"data"_s}, {u"appKey"_s, u"k"_s}}, false},
        {{{u"text"_s, u"t"_s}, {u"kind"_s, u"other"_s}, {u"appKey"_s, u"k"_s}}, false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(messageMiniAppNotice(test::Rec("m", 1).payload(row.payload)).has_value(), row.valid);
    EXPECT_FALSE(messageMiniAppNotice(test::Rec("m", 1)));
}

TEST(MiniAppNotice, LanguageAndActorRewrite) {
    struct Row {
        QJsonArray parts;
        const char *name;
        std::optional<QString> language;
        QString rewritten;
    };
    // "You" turns into "you" when the actor is not at the start. Chinese drops the space after the
    // name, while Korean keeps it. A segment of blanks gives no language, yet its two spaces stay
    // in the result. Without an actor segment the plain text is returned.
    const Row rows[] = {
        {segments({{"actor", u"Ann"_s}, {"text", u" pinned Gomoku"_s}}), "You", u"en-US"_s, u"You pinned Gomoku"_s},
        {segments({{"text", u"Gomoku was pinned by "_s}, {"actor", u"Ann"_s}}), "You", u"en-US"_s,
         u"Gomoku was pinned by you"_s},
        {segments({{"text", u"最新："_s}, {"actor", u"x"_s}, {"text", u" 置顶了五子棋"_s}}), "小明", u"zh-CN"_s,
         u"最新：小明置顶了五子棋"_s},
        {segments({{"actor", u"x"_s}, {"text", u" 님이 고정했습니다"_s}}), "Ann", u"ko-KR"_s, u"Ann 님이 고정했습니다"_s},
        {segments({{"actor", u"x"_s}, {"text", u"  "_s}}), "Ann", std::nullopt, u"Ann  "_s},
        {segments({{"text", u"no actor here"_s}}), "Ann", u"en-US"_s, u"Ann pinned Gomoku"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.rewritten.toStdString());
        const ImMiniAppNotice read = notice(row.parts);
        EXPECT_EQ(miniAppNoticeLanguage(read), row.language);
        EXPECT_EQ(rewriteMiniAppNoticeActor(read, QString::fromUtf8(row.name)), row.rewritten);
    }
}

} // namespace
} // namespace plix
