#pragma once

#include "core/routing/stored_intent.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>

#include <optional>

namespace plix {

class Clock;
class KeyValueStore;

struct GroupInvite {
    QString token;                 // 43 characters of letters, digits, "_" and "-"
    std::optional<QString> region; // "us" or "cn"

    bool operator==(const GroupInvite &) const = default;
};

struct PendingGroupInvite {
    GroupInvite invite;
    qint64 at = 0; // wall time of the stash
};

inline const QString kPendingGroupInviteKey = QStringLiteral("@plix/pending-group-invite-v1");

bool isValidGroupInviteToken(const QString &token);
bool isValidGroupInviteRegion(const QString &region);

// A group invite link opened before the user could follow it, kept across
// restarts for a day.
class GroupInviteIntentStore {
public:
    // `kv` and `clock` must outlive the store.
    GroupInviteIntentStore(KeyValueStore &kv, Clock &clock);

    // False when refused: a token or region out of pattern, or a "clipboard"
    // stash of the token consumed last.
    bool stash(const GroupInvite &invite, const QString &source = QStringLiteral("link"));
    // Takes the pending invite and deletes the stored copy; one older than a
    // day comes back as none.
    std::optional<GroupInvite> consume();
    const std::optional<PendingGroupInvite> &pending() const { return stored_.pending(); }
    bool isValid(const PendingGroupInvite &pending) const;

    // Once, when the guard mounts: adopts the stored invite unless something
    // was stashed or consumed meanwhile; drops a stored one that is invalid.
    // Destroying the store or aborting `signal` ends it with AbortError.
    QCoro::Task<> hydrate(AbortSignal signal = {}) { return stored_.hydrate(std::move(signal)); }
    // Settles when every write so far has reached the store.
    QCoro::Task<> flushed() { return stored_.flushed(); }

private:
    Clock &clock_;
    std::optional<QString> lastConsumedToken_;
    StoredIntent<PendingGroupInvite> stored_;
};

} // namespace plix
