/*
 * Splits a multipart/form-data body, held whole in memory, into its parts. parseMultipartForm
 * takes the boundary from boundaryOf, steps from delimiter to delimiter and hands the bytes
 * between them to readPart. The result is all or nothing: one malformed part or a missing closing
 * delimiter rejects the whole form.
 */
#include "devserver/upload_form.h"

namespace plix::devserver {
namespace {

std::optional<QByteArray> boundaryOf(const QByteArray &contentType) {
    const QList<QByteArray> items = contentType.split(';');
    if (items.isEmpty() || items.first().trimmed().toLower() != "multipart/form-data")
        return std::nullopt;
    for (qsizetype i = 1; i < items.size(); ++i) {
        const QByteArray item = items[i].trimmed();
        if (item.toLower().startsWith("boundary=")) {
            QByteArray value = item.mid(9);
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            // An empty boundary or one over 70 characters, the standard's limit, is passed over
            // and the search goes on.
            if (!value.isEmpty() && value.size() <= 70)
                return value;
        }
    }
    return std::nullopt;
}

// `name="value"` out of a Content-Disposition header.
QByteArray dispositionValue(const QByteArray &header, const QByteArray &key) {
    const QByteArray marker = key + "=\"";
    const qsizetype start = header.indexOf(marker);
    if (start < 0)
        return {};
    const qsizetype from = start + marker.size();
    const qsizetype end = header.indexOf('"', from);
    // An unclosed quote counts as no value; for the field name, that makes readPart reject the
    // part.
    return end < 0 ? QByteArray() : header.mid(from, end - from);
}

std::optional<FormPart> readPart(const QByteArray &raw) {
    const qsizetype headEnd = raw.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    FormPart part;
    // Splitting at the line feed leaves a carriage return on each line, which trimmed removes.
    for (const QByteArray &line : raw.left(headEnd).split('\n')) {
        const QByteArray trimmed = line.trimmed();
        const qsizetype colon = trimmed.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = trimmed.left(colon).toLower();
        const QByteArray value = trimmed.mid(colon + 1).trimmed();
        if (name == "content-disposition") {
            if (!value.startsWith("form-data"))
                return std::nullopt;
            part.name = dispositionValue(value, "name");
            part.fileName = dispositionValue(value, "filename");
        } else if (name == "content-type") {
            part.contentType = value;
        }
    }
    if (part.name.isEmpty())
        return std::nullopt;
    // The 4 skips the blank line that ends the headers. The body is taken byte for byte, so binary
    // content survives.
    part.body = raw.mid(headEnd + 4);
    return part;
}

} // namespace

std::optional<QList<FormPart>> parseMultipartForm(const QByteArray &contentType, const QByteArray &body) {
    const auto boundary = boundaryOf(contentType);
    if (!boundary)
        return std::nullopt;
    const QByteArray delimiter = "--" + *boundary;
    if (!body.startsWith(delimiter))
        return std::nullopt;
    QList<FormPart> parts;
    qsizetype at = delimiter.size();
    // The line break before a delimiter belongs to the delimiter; otherwise each part's body would
    // end with two extra bytes.
    const QByteArray next = "\r\n" + delimiter;
    while (true) {
        // Here at is always just past a delimiter: two dashes close the form and anything after
        // them is ignored, while a line break opens another part. With boundary X, at starts at 3
        // and the first part at 5.
        if (body.mid(at, 2) == "--")
            return parts;
        if (body.mid(at, 2) != "\r\n")
            return std::nullopt;
        at += 2;
        const qsizetype end = body.indexOf(next, at);
        if (end < 0)
            return std::nullopt;
        auto part = readPart(body.mid(at, end - at));
        if (!part)
            return std::nullopt;
        parts.append(std::move(*part));
        at = end + next.size();
    }
}

} // namespace plix::devserver
