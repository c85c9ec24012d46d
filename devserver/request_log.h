#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QJsonArray>
#include <QtCore/QString>

#include <deque>

namespace plix::devserver {

// The most recent requests (method, path without query, status) for tests
// that check what the client sent.
class RequestLog {
public:
    static constexpr size_t kCapacity = 500;

    void record(const QByteArray &method, const QString &path, int status, bool dropped);
    QJsonArray toJson() const;
    void clear() { entries_.clear(); }

private:
    struct Entry {
        QByteArray method;
        QString path;
        int status;
        bool dropped;
    };
    std::deque<Entry> entries_;
};

} // namespace plix::devserver
