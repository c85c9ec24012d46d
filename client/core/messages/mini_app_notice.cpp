/*
 * Turns the display payload of a message into a mini-app notice and works on the notice's text
 * segments. messageMiniAppNotice runs the throwing reader and turns its ValidationError into
 * nullopt, so a caller gets a complete notice or nothing. The other two functions take such a
 * notice: one picks a language from the script of the literal segments, the other joins the
 * segments again around a given actor name. No state is kept between calls.
 */
#include "core/messages/mini_app_notice.h"

#include "core/schema/schema.h"
#include "core/text/trim.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plix {

namespace {

template<typename Pred>
bool anyCharacter(QStringView text, Pred pred) {
    return std::any_of(text.begin(), text.end(), [&pred](QChar c) { return pred(c.unicode()); });
}

// Both ranges are tested per UTF-16 unit, so a character outside the basic plane, seen here as two
// surrogates, matches neither.
bool isHangulSyllable(char16_t c) { return c >= 0xAC00 && c <= 0xD7AF; }
bool isCjkIdeograph(char16_t c) { return c >= 0x4E00 && c <= 0x9FFF; }

MiniAppNoticeSegment readSegment(const QJsonValue &value) {
    schema::Object o(value);
    return {o.required("t", schema::string), o.required("v", schema::string)};
}

ImMiniAppNotice readNotice(const QJsonValue &value) {
    schema::Object o(value);
    // A payload that names no schema is accepted; one that names a different schema is rejected.
    if (o.has("schema"))
        o.required("schema", schema::literal("miniapp.notice.v1"));
    ImMiniAppNotice notice;
    // These three fields decide whether there is a notice at all; the lenient ones below are just
    // left absent when they do not validate.
    notice.text = o.required("text", schema::nonEmptyString);
    notice.kind = o.required("kind", schema::oneOf({u"data", u"pin"}));
    notice.appKey = o.required("appKey", schema::nonEmptyString);
    notice.appName = o.lenient("appName", schema::mapOf(schema::string));
    notice.iconUrl = o.lenient("iconUrl", schema::string);
    notice.actorUserNo = o.lenient("actorUserNo", schema::id);
    notice.actorName = o.lenient("actorName", schema::string);
    notice.count = o.lenient("count", schema::number);
    notice.record = o.lenient("record", schema::anyObject);
    notice.pinAction =
        o.lenient("pinAction", schema::oneOf({u"pinned", u"unpinned"}));
    notice.segments = o.lenient("segments", schema::arrayOf(readSegment));
    return notice;
}

} // namespace

std::optional<ImMiniAppNotice> messageMiniAppNotice(const ImMessage &record) {
    if (!record.displayPayload)
        return std::nullopt;
    try {
        return readNotice(*record.displayPayload);
    } catch (const ValidationError &) {
        return std::nullopt;
    }
}

std::optional<QString> miniAppNoticeLanguage(const ImMiniAppNotice &notice) {
    QString literal;
    for (const MiniAppNoticeSegment &segment : notice.segments.value_or(QList<MiniAppNoticeSegment>{})) {
        if (segment.type == u"text")
            literal += segment.value;
    }
    if (trim(QStringView(literal)).isEmpty())
        return std::nullopt;
    // Hangul is tested first, so a Korean text that also holds ideographs gives ko-KR and not
    // zh-CN.
    if (anyCharacter(literal, isHangulSyllable))
        return u"ko-KR"_s;
    if (anyCharacter(literal, isCjkIdeograph))
        return u"zh-CN"_s;
    return u"en-US"_s;
}

QString rewriteMiniAppNoticeActor(const ImMiniAppNotice &notice, const QString &name) {
    const QList<MiniAppNoticeSegment> segments = notice.segments.value_or(QList<MiniAppNoticeSegment>{});
    const bool hasActor = std::any_of(segments.begin(), segments.end(),
                                      [](const MiniAppNoticeSegment &s) { return s.type == u"actor"; });
    if (!hasActor)
        return notice.text;
    const bool cjkName = anyCharacter(name, isCjkIdeograph);
    QString inlineName = name;
    if (!cjkName && !inlineName.isEmpty())
        inlineName[0] = inlineName[0].toLower();
    QString text;
    bool afterActor = false;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const MiniAppNoticeSegment &segment = segments[i];
        if (segment.type == u"actor") {
            // The start means segment index 0: "Pinned by " followed by the actor Ann gives
            // "Pinned by ann", while an actor in the first segment stays "Ann".
            text += (i == 0 || cjkName) ? name : inlineName;
            afterActor = true;
            continue;
        }
        QStringView value = segment.value;
        // A name with ideographs takes no space after it, so the blanks that open the next segment
        // are dropped.
        if (cjkName && afterActor) {
            while (!value.isEmpty() && isTrimWhitespace(value.front().unicode()))
                value = value.sliced(1);
        }
        text += value;
        afterActor = false;
    }
    return text;
}

} // namespace plix
