#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <optional>

namespace plix::devserver {

struct FormPart {
    QByteArray name;
    QByteArray fileName; // empty for a plain field
    QByteArray contentType;
    QByteArray body;
};

// Splits a multipart/form-data body by the boundary of its Content-Type
// header; nullopt when the type or the body does not follow the format.
std::optional<QList<FormPart>> parseMultipartForm(const QByteArray &contentType, const QByteArray &body);

} // namespace plix::devserver
