/*
 * Reads the account's desktop presence over HTTP, holds the last result beside the mute setting,
 * and maps a presence to the text key of the status row. A refresh parses into a local value and
 * stores it when no later refresh() or clear() has happened and the value differs from the stored
 * one. The mute setting is handed in by callers, not fetched here.
 */
#include "core/inbox/desktop_presence.h"

#include "core/errors/error.h"
#include "core/http/http_client.h"
#include "core/schema/collections.h"
#include "core/schema/parse.h"
#include "core/schema/schema.h"

#include <QtCore/QPointer>

using namespace Qt::StringLiterals;

namespace plix {

DesktopPresence readDesktopPresence(const QJsonValue &value) {
    schema::Object o(value);
    const bool online = o.required("online", schema::boolean);
    const auto types = o.required("clientTypes", schema::arrayOf(schema::string));
    return {online, QStringList(types.begin(), types.end())};
}

QString desktopPresenceStatusKey(const DesktopPresence &presence) {
    if (!presence.online)
        return u"desktopLogin.statusOffline"_s;
    return presence.clientTypes.contains(u"desktop"_s) ? u"desktopLogin.barDesktop"_s : u"desktopLogin.barWeb"_s;
}

DesktopPresenceStore::DesktopPresenceStore(HttpClient &http, QObject *parent) : QObject(parent), http_(http) {}

void DesktopPresenceStore::setMuteEnabled(std::optional<bool> enabled) {
    if (enabled == muteEnabled_)
        return;
    muteEnabled_ = enabled;
    emit changed();
}

void DesktopPresenceStore::clear() {
    // Makes a refresh in flight stale, so the previous account's answer cannot come back after the
    // reset.
    ++generation_;
    presence_ = {};
    muteEnabled_.reset();
    emit changed();
}

QCoro::Task<> DesktopPresenceStore::refresh() {
    const QPointer<DesktopPresenceStore> self(this);
    const quint64 generation = ++generation_;
    DesktopPresence read;
    try {
        RequestOptions options;
        options.timeoutMs = kTimeoutMs;
        auto call = http_.get(u"/api/me/desktop-presence"_s, std::move(options));
        const QJsonValue data = co_await std::move(call);
        read = schema::parse(data, readDesktopPresence, "data");
    } catch (const Error &) {
        // Unknown counts as offline.
    }
    // `self` is tested first: the store may be gone after the await, and the other tests read its
    // members.
    if (!self || generation != generation_ || read == presence_)
        co_return;
    presence_ = std::move(read);
    emit changed();
}

} // namespace plix
