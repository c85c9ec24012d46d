#include "core/http/json_parts.h"

#include "core/async/fork_join.h"
#include "core/schema/parse.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <vector>

namespace plix {

namespace {

// Parts smaller than this cost more to hand out than they save.
constexpr qsizetype kMinPartBytes = 128 * 1024;
// Parts sit one level shallower than in the whole text, so a text near the
// parser's nesting limit is left to the whole parse, which reports it.
constexpr int kMaxDepth = 512;

struct Range {
    qsizetype begin = 0;
    qsizetype end = 0;
    QByteArrayView in(const QByteArray &text) const { return QByteArrayView(text).sliced(begin, end - begin); }
};

// The closing quote of the string whose text starts at `from`: the first
// quote after an even run of backslashes. Strings are most of an answer, so
// they are skipped a quote at a time.
std::optional<qsizetype> stringEnd(const char *text, qsizetype from, qsizetype size) {
    for (qsizetype i = from; i < size;) {
        const void *quote = std::memchr(text + i, '"', size_t(size - i));
        if (!quote)
            return std::nullopt;
        const qsizetype at = static_cast<const char *>(quote) - text;
        qsizetype backslashes = 0;
        while (at - backslashes > from && text[at - backslashes - 1] == '\\')
            ++backslashes;
        if (backslashes % 2 == 0)
            return at;
        i = at + 1;
    }
    return std::nullopt;
}

// Commas nearest to even cuts of the array, one per cut, in order.
QList<qsizetype> pickCuts(const std::vector<qsizetype> &commas, Range array, qsizetype parts) {
    QList<qsizetype> cuts;
    const qsizetype length = array.end - array.begin;
    for (qsizetype k = 1; k < parts; ++k) {
        const qsizetype target = array.begin + length * k / parts;
        const auto found = std::lower_bound(commas.cbegin(), commas.cend(), target);
        if (found != commas.cend() && (cuts.isEmpty() || *found > cuts.last()))
            cuts.append(*found);
    }
    return cuts;
}

} // namespace

std::optional<JsonArrayCuts> findJsonArrayCuts(const QByteArray &json, qsizetype parts) {
    const char *text = json.constData();
    const qsizetype size = json.size();
    qsizetype i = 0;
    while (i < size && isJsonSpace(text[i]))
        ++i;
    if (i == size || (text[i] != '{' && text[i] != '['))
        return std::nullopt;
    const bool inObject = text[i] == '{';
    // The level whose arrays are candidates, counted in open containers.
    const int arrayLevel = inObject ? 2 : 1;

    QVarLengthArray<char, 64> open;
    Range lastString, key;
    QList<Range> keys;
    bool anyKeyEscaped = false;
    std::vector<qsizetype> commas;
    // An array of the candidate level and the member name it stands under.
    struct Candidate {
        Range array;
        Range key;
    };
    Candidate current;
    std::optional<Candidate> best;
    std::vector<qsizetype> bestCommas;

    for (; i < size; ++i) {
        const char c = text[i];
        switch (c) {
        case '"': {
            const qsizetype start = i + 1;
            const std::optional<qsizetype> end = stringEnd(text, start, size);
            if (!end)
                return std::nullopt;
            lastString = {start, *end};
            i = *end;
            break;
        }
        case ':':
            if (inObject && open.size() == 1) {
                key = lastString;
                keys.append(key);
                anyKeyEscaped = anyKeyEscaped || key.in(json).contains('\\');
            }
            break;
        case '[':
        case '{':
            open.append(c);
            if (open.size() > kMaxDepth)
                return std::nullopt;
            if (c == '[' && open.size() == arrayLevel) {
                current = {{i, i}, key};
                commas.clear();
            }
            break;
        case ']':
        case '}': {
            if (open.isEmpty() || open.last() != (c == ']' ? '[' : '{'))
                return std::nullopt;
            if (c == ']' && open.size() == arrayLevel) {
                current.array.end = i + 1;
                const auto length = [](const Candidate &c) { return c.array.end - c.array.begin; };
                if (!best || length(current) > length(*best)) {
                    best = current;
                    bestCommas.swap(commas);
                }
            }
            open.removeLast();
            if (open.isEmpty()) {
                for (++i; i < size; ++i) {
                    if (!isJsonSpace(text[i]))
                        return std::nullopt;
                }
            }
            break;
        }
        case ',':
            if (open.size() == arrayLevel && open.last() == '[')
                commas.push_back(i);
            break;
        default:
            break;
        }
    }
    if (!open.isEmpty() || !best)
        return std::nullopt;

    JsonArrayCuts cuts;
    cuts.arrayBegin = best->array.begin;
    cuts.arrayEnd = best->array.end;
    cuts.commas = pickCuts(bestCommas, best->array, parts);
    if (cuts.commas.isEmpty())
        return std::nullopt;
    if (inObject) {
        // The member is put back by its name, which must be plain and once.
        const QByteArrayView name = best->key.in(json);
        if (anyKeyEscaped
            || std::count_if(keys.cbegin(), keys.cend(), [&](Range k) { return k.in(json) == name; }) != 1)
            return std::nullopt;
        cuts.memberKey = QString::fromUtf8(name);
    }
    return cuts;
}

std::optional<QJsonValue> parseJsonInParts(const QByteArray &json, QThreadPool *pool) {
    const qsizetype parts = forkJoinParts(pool, json.size(), kMinPartBytes);
    if (parts < 2)
        return std::nullopt;
    const std::optional<JsonArrayCuts> cuts = findJsonArrayCuts(json, parts);
    if (!cuts)
        return std::nullopt;
    const qsizetype pieces = cuts->commas.size() + 1;
    std::vector<QJsonArray> arrays(static_cast<size_t>(pieces));
    // One flag per part (and one for the rest of the object): each part's own.
    std::vector<char> parsed(static_cast<size_t>(pieces) + 1, 0);
    QJsonObject rest;
    const auto parse = [&](qsizetype part) {
        QJsonParseError error;
        if (part == pieces) {
            // The object around the array, with the array left empty.
            const QByteArray around = json.left(cuts->arrayBegin) + "[]" + json.mid(cuts->arrayEnd);
            const QJsonDocument document = QJsonDocument::fromJson(around, &error);
            if (error.error == QJsonParseError::NoError && document.isObject()) {
                rest = document.object();
                parsed[size_t(part)] = 1;
            }
            return;
        }
        const qsizetype from = part == 0 ? cuts->arrayBegin + 1 : cuts->commas[part - 1] + 1;
        const qsizetype to = part == pieces - 1 ? cuts->arrayEnd - 1 : cuts->commas[part];
        QByteArray elements;
        elements.reserve(to - from + 2);
        elements.append('[').append(QByteArrayView(json).sliced(from, to - from)).append(']');
        const QJsonDocument document = QJsonDocument::fromJson(elements, &error);
        if (error.error == QJsonParseError::NoError && document.isArray()) {
            arrays[size_t(part)] = document.array();
            parsed[size_t(part)] = 1;
        }
    };
    const qsizetype tasks = pieces + (cuts->memberKey ? 1 : 0);
    forkJoin(pool, tasks, parse);
    if (std::count(parsed.cbegin(), parsed.cbegin() + tasks, 0) > 0)
        return std::nullopt;

    QJsonArray all = std::move(arrays.front());
    for (size_t part = 1; part < arrays.size(); ++part) {
        for (const QJsonValue element : std::as_const(arrays[part]))
            all.append(element);
    }
    if (!cuts->memberKey)
        return QJsonValue(all);
    if (rest.value(*cuts->memberKey) != QJsonValue(QJsonArray()))
        return std::nullopt;
    rest.insert(*cuts->memberKey, all);
    return QJsonValue(rest);
}

QJsonValue parseStoredJson(const QByteArray &json, QThreadPool *pool, schema::Key root) {
    if (pool) {
        if (std::optional<QJsonValue> value = parseJsonInParts(json, pool))
            return *std::move(value);
    }
    return schema::parseJsonText(json, root);
}

} // namespace plix
