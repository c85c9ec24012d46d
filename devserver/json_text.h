#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QJsonValue>
#include <QtCore/QStringView>

#include <vector>

namespace plix::devserver {

// Writes JSON text straight into one buffer, for answers too large to build
// as a QJsonObject tree first. Commas are placed by the writer; the caller
// keeps keys and values paired.
class JsonText {
public:
    JsonText &beginObject();
    JsonText &endObject();
    JsonText &beginArray();
    JsonText &endArray();
    JsonText &key(QStringView name);

    JsonText &string(QStringView text);
    JsonText &number(qint64 value);
    JsonText &boolean(bool value);
    JsonText &null();
    // A value that is JSON text already.
    JsonText &raw(const QByteArray &json);

    void reserve(qsizetype bytes) { out_.reserve(bytes); }
    QByteArray take() { return std::move(out_); }

private:
    void separate();

    QByteArray out_;
    std::vector<bool> started_; // per open container: something was written
    bool afterKey_ = false;
};

// The JSON text of any value (QJsonDocument takes only objects and arrays).
QByteArray jsonText(const QJsonValue &value);

} // namespace plix::devserver
