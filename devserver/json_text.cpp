/*
 * Appends JSON to a single byte buffer, and turns a lone QJsonValue into text. Each value writer
 * first calls separate(), which decides from the stack of open containers and the flag left by
 * key() whether a comma is due. begin and end calls must balance, since the end calls pop that
 * stack.
 */
#include "devserver/json_text.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace plix::devserver {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Appends one character below 0x80 (a byte of UTF-8 text or an ASCII unit),
// escaped as JSON wants it.
void appendEscaped(QByteArray &out, char c) {
    switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    default:
        if (static_cast<unsigned char>(c) < 0x20) {
            out += "\\u00";
            out += kHex[static_cast<unsigned char>(c) >> 4];
            out += kHex[static_cast<unsigned char>(c) & 0xf];
        } else {
            out += c;
        }
    }
}

enum class Shape { Plain, Ascii, Other };

// Plain: ASCII with nothing to escape, copied unit by unit.
Shape shapeOf(QStringView text) {
    Shape shape = Shape::Plain;
    for (const QChar unit : text) {
        const char16_t u = unit.unicode();
        if (u >= 0x80)
            return Shape::Other;
        // No early return here: a later unit of 0x80 or more still makes the text Other.
        if (u < 0x20 || u == u'"' || u == u'\\')
            shape = Shape::Ascii;
    }
    return shape;
}

} // namespace


// In [1,2] the first number finds false on top of the stack, writes no comma and sets it to true;
// the second finds true and writes one. A value after a key skips this, as the comma went before
// the name.
void JsonText::separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (started_.empty())
        return;
    if (started_.back())
        out_ += ',';
    started_.back() = true;
}

JsonText &JsonText::beginObject() {
    separate();
    out_ += '{';
    started_.push_back(false);
    return *this;
}

JsonText &JsonText::endObject() {
    out_ += '}';
    started_.pop_back();
    return *this;
}

JsonText &JsonText::beginArray() {
    separate();
    out_ += '[';
    started_.push_back(false);
    return *this;
}

JsonText &JsonText::endArray() {
    out_ += ']';
    started_.pop_back();
    return *this;
}

JsonText &JsonText::key(QStringView name) {
    string(name);
    out_ += ':';
    // Set only after string(), whose own separate() would otherwise use the flag up and drop the
    // comma before the name.
    afterKey_ = true;
    return *this;
}

JsonText &JsonText::string(QStringView text) {
    separate();
    out_ += '"';
    // Most texts here are ids, names and times: no conversion, no escape.
    switch (shapeOf(text)) {
    case Shape::Plain: {
        const qsizetype at = out_.size();
        // Each unit of a Plain text is one byte, so the final size is known beforehand.
        out_.resize(at + text.size());
        char *to = out_.data() + at;
        for (const QChar unit : text)
            *to++ = char(unit.unicode());
        break;
    }
    case Shape::Ascii:
        for (const QChar unit : text)
            appendEscaped(out_, char(unit.unicode()));
        break;
    case Shape::Other:
        for (const char c : text.toUtf8())
            appendEscaped(out_, c);
        break;
    }
    out_ += '"';
    return *this;
}

JsonText &JsonText::number(qint64 value) {
    separate();
    out_ += QByteArray::number(value);
    return *this;
}

JsonText &JsonText::boolean(bool value) {
    separate();
    out_ += value ? "true" : "false";
    return *this;
}

JsonText &JsonText::null() {
    separate();
    out_ += "null";
    return *this;
}

JsonText &JsonText::raw(const QByteArray &json) {
    separate();
    out_ += json;
    return *this;
}

QByteArray jsonText(const QJsonValue &value) {
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A scalar is wrapped in an array and the brackets are cut off: ["a"] gives "a" with its
    // quotes.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace plix::devserver
