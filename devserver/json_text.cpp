#include "devserver/json_text.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace plix::devserver {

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
    afterKey_ = true;
    return *this;
}

JsonText &JsonText::string(QStringView text) {
    separate();
    static constexpr char kHex[] = "0123456789abcdef";
    const QByteArray utf8 = text.toUtf8();
    out_.reserve(out_.size() + utf8.size() + 2);
    out_ += '"';
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        case '\b': out_ += "\\b"; break;
        case '\f': out_ += "\\f"; break;
        default:
            if (byte < 0x20) {
                out_ += "\\u00";
                out_ += kHex[byte >> 4];
                out_ += kHex[byte & 0xf];
            } else {
                out_ += c;
            }
        }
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
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace plix::devserver
