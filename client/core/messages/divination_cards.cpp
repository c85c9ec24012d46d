/*
 * Turns the loosely typed results of a random-draw card into slip or tarot structs. Each schema
 * reader throws on a bad field, and tryRead converts that into an empty optional, so a malformed
 * result costs only itself. The two FromDrawCard functions check the draw's type first and then
 * feed its results through the parsers.
 */
#include "core/messages/divination_cards.h"

#include "core/schema/schema.h"
#include "core/text/trim.h"

using namespace Qt::StringLiterals;

namespace plix {

namespace {

// Only ValidationError becomes nullopt; any other exception still reaches the caller.
template<typename Read>
auto tryRead(const QJsonValue &value, Read read) -> std::optional<schema::ReadResult<Read>> {
    try {
        return read(value);
    } catch (const ValidationError &) {
        return std::nullopt;
    }
}

QianEntry readQian(const QJsonValue &value) {
    schema::Object o(value);
    QianEntry entry;
    entry.number = o.required("number", schema::integer);
    entry.heading = o.optional("heading", schema::string);
    entry.level = o.optional("level", schema::string);
    entry.story = o.optional("story", schema::string);
    entry.poem = o.required("poem", schema::string);
    // A missing map becomes an empty one, so absent and empty sections look alike afterwards.
    entry.sections = o.optional("sections", schema::mapOf(schema::string)).value_or(QMap<QString, QString>{});
    entry.source = o.optional("source", schema::anyObject);
    return entry;
}

TarotEntry readTarot(const QJsonValue &value) {
    schema::Object o(value);
    TarotEntry entry;
    entry.position = o.optional("position", schema::id);
    entry.id = o.optional("id", schema::id);
    entry.name = o.required("name", schema::nonEmptyString);
    entry.orientation = o.optional("orientation", schema::string);
    entry.description = o.optional("description", schema::string);
    entry.upright = o.optional("upright", schema::string);
    entry.reversed = o.optional("reversed", schema::string);
    entry.meaning = o.optional("meaning", schema::string);
    entry.keywords = o.optional("keywords", schema::arrayOf(schema::string)).value_or(QStringList{});
    // Taken raw, with no schema check, so its type can never reject a card. When the key is absent
    // the value is Undefined, not Null.
    entry.sourceRefs = o.json().value(u"source_refs"_s);
    return entry;
}

} // namespace

std::optional<QianEntry> parseQianEntry(const QJsonValue &value) { return tryRead(value, readQian); }

std::optional<TarotEntry> parseTarotEntry(const QJsonValue &value) { return tryRead(value, readTarot); }

// Only the first result is tried: if it fails to parse, later ones are not consulted.
std::optional<QianEntry> qianFromDrawCard(const MetaphysicsDrawCard &draw) {
    if (draw.inputType != u"qian" || draw.results.isEmpty())
        return std::nullopt;
    return parseQianEntry(draw.results.first());
}

std::optional<QList<TarotEntry>> tarotFromDrawCard(const MetaphysicsDrawCard &draw) {
    if (draw.inputType != u"tarot")
        return std::nullopt;
    QList<TarotEntry> cards;
    for (const QJsonValue &value : draw.results) {
        // A bad card is skipped and the rest keep their order, so positions here may differ from
        // those in draw.results.
        if (auto card = parseTarotEntry(value))
            cards.append(std::move(*card));
    }
    if (cards.isEmpty())
        return std::nullopt;
    return cards;
}

QStringList qianPoemLines(const QString &poem) {
    QStringList lines;
    qsizetype start = 0;
    // Runs one step past the last character so that the end closes the final piece. For "ab\ncd",
    // i = 2 yields "ab" and sets start to 3, then i = 5 yields "cd". In "\r\n" the piece between
    // the two is empty and gets dropped.
    for (qsizetype i = 0; i <= poem.size(); ++i) {
        const bool end = i == poem.size();
        if (!end && poem[i] != u'\n' && poem[i] != u'\r' && poem[i] != QChar(0x3002))
            continue;
        const QStringView line = trim(QStringView(poem).sliced(start, i - start));
        if (!line.isEmpty())
            lines.append(line.toString());
        start = i + 1;
    }
    return lines;
}

bool tarotIsReversed(const QString &orientation) {
    return orientation.contains(QChar(0x9006)) || orientation.contains(u"reversed"_s, Qt::CaseInsensitive);
}

} // namespace plix
