/*
 * Keeps the latest 500 requests in a deque and lists them as JSON, oldest first.
 */
#include "devserver/request_log.h"

#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace plix::devserver {

void RequestLog::record(const QByteArray &method, const QString &path, int status, bool dropped) {
    entries_.push_back({method, path, status, dropped});
    // Trimmed after the push, so the new entry stays and the oldest one goes: the 501st request
    // pushes out the first.
    while (entries_.size() > kCapacity)
        entries_.pop_front();
}

QJsonArray RequestLog::toJson() const {
    QJsonArray out;
    for (const auto &entry : entries_) {
        QJsonObject item{{u"method"_s, QString::fromLatin1(entry.method)},
                         {u"path"_s, entry.path},
                         {u"status"_s, entry.status}};
        // Written just when true, so a missing "dropped" means false.
        if (entry.dropped)
            item.insert(u"dropped"_s, true);
        out.append(item);
    }
    return out;
}

} // namespace plix::devserver
