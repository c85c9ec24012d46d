/*
 * Turns JSON bytes into the value the readers work on, reporting a syntax error at the root path,
 * since no field has been entered yet.
 */
#include "core/schema/parse.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonParseError>

using namespace Qt::StringLiterals;

namespace plix::schema {

QJsonValue parseJsonText(const QByteArray &json, Key root) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw ValidationError(root.view().toString(),
                              u"invalid JSON at offset "_s + QString::number(error.offset) + u": "_s
                                  + error.errorString());
    if (document.isArray())
        return document.array();
    // QJsonDocument holds an array or an object at its top level.
    return document.object();
}

} // namespace plix::schema
