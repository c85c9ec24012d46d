/*
 * Converts between a hash of strings and the text of one JSON object. Writing appends each key and
 * value straight to the output string, while reading goes through Qt's JSON parser, so the
 * escaping done here must stay valid JSON for the entries to survive the round trip.
 */
#include "core/inbox/ownership_json.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

void appendJsonString(QString &out, const QString &text) {
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    out.append(u'"');
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\') {
            out.append(u'\\');
            out.append(c);
        } else if (u < 0x20) {
            out.append(u"\\u00"_s);
            out.append(QChar(kHex[u >> 4]));
            out.append(QChar(kHex[u & 0xf]));
        } else {
            out.append(c);
        }
    }
    out.append(u'"');
}

} // namespace

QString ownershipJson(const QHash<QString, QString> &ownership) {
    QString out;
    // The 24 characters per entry are only an estimate that limits reallocation; longer entries
    // still fit because the string grows.
    out.reserve(ownership.size() * 24 + 2);
    out.append(u'{');
    for (auto it = ownership.constBegin(); it != ownership.constEnd(); ++it) {
        if (it != ownership.constBegin())
            out.append(u',');
        appendJsonString(out, it.key());
        out.append(u':');
        appendJsonString(out, it.value());
    }
    out.append(u'}');
    return out;
}

QHash<QString, QString> readOwnershipJson(const QString &text) {
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    QHash<QString, QString> ownership;
    ownership.reserve(object.size());
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (it.value().isString())
            ownership.insert(it.key(), it.value().toString());
    }
    return ownership;
}

} // namespace plix
