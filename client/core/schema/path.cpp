/*
 * Builds the path of a validation failure from the inside out: each rethrow throws a new error
 * with the same problem and one more segment in front. A failure inside element 3 of "items"
 * starts with an empty path, becomes "[3]" and then "items[3]".
 */
#include "core/schema/path.h"

using namespace Qt::StringLiterals;

namespace plix::schema::detail {

namespace {

// Digits count only after the first character: "a1" is an identifier, while "1a" and the empty key
// are not and get the quoted form.
template<typename View>
bool isIdentifier(View key) {
    if (key.isEmpty())
        return false;
    for (qsizetype i = 0; i < key.size(); ++i) {
        const char16_t c = QChar(key[i]).unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'$';
        if (!letter && !(i > 0 && c >= u'0' && c <= u'9'))
            return false;
    }
    return true;
}

// Joins a parent segment and the rest of a path: "a" + "b" -> "a.b",
// "a" + "[1]" -> "a[1]".
QString join(QString segment, const QString &rest) {
    // An empty rest means the failure is at this segment itself, so no separator may follow.
    if (!rest.isEmpty()) {
        if (!rest.startsWith(u'['))
            segment.append(u'.');
        segment.append(rest);
    }
    return segment;
}

template<typename View>
QString fieldSegment(View key) {
    if (isIdentifier(key))
        return key.toString();
    QString quoted = u"[\""_s;
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar c(key[i]);
        if (c == u'"' || c == u'\\')
            quoted.append(u'\\');
        quoted.append(c);
    }
    quoted.append(u"\"]"_s);
    return quoted;
}

} // namespace

void rethrowInField(QLatin1StringView key, const ValidationError &error) {
    throw ValidationError(join(fieldSegment(key), error.path()), error.problem());
}

void rethrowInField(QStringView key, const ValidationError &error) {
    throw ValidationError(join(fieldSegment(key), error.path()), error.problem());
}

void rethrowAtIndex(qsizetype index, const ValidationError &error) {
    throw ValidationError(join(u'[' + QString::number(index) + u']', error.path()), error.problem());
}

} // namespace plix::schema::detail
