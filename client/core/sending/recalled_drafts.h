#pragma once

#include "core/async/lifetime.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <functional>
#include <memory>

namespace plix {

class Clock;
class KeyValueStore;
class Timer;

inline constexpr qint64 kRecallReeditWindowMs = 300'000;

// The texts of the user's own unsent messages, offered for "Re-edit" for five
// minutes after the unsend, also across a restart. Entries are kept per user
// under "@plix/recalled_drafts_v1" as {"<userNo>:<messageId>": {text,
// recalledAt}}; expired or malformed ones are dropped when read and when the
// window ends. Storage failures are ignored. The clock and the storage must
// outlive it.
class RecalledDrafts {
public:
    static inline const QString kKey = QStringLiteral("@plix/recalled_drafts_v1");

    RecalledDrafts(Clock &clock, KeyValueStore &storage, std::function<QString()> userNo);
    ~RecalledDrafts();

    // Loads the kept entries once (later calls return at once).
    QCoro::Task<> load();
    void keep(const QString &messageId, const QString &text);
    // The text while the window is open, else empty.
    QString read(const QString &messageId) const;
    // Sign-out: the user's entries go, here and in storage.
    void forgetUser(const QString &userNo);

private:
    struct Entry {
        QString text;
        qint64 recalledAt = 0;
    };
    void prune();
    void schedule();
    void write();

    Clock &clock_;
    KeyValueStore &storage_;
    std::function<QString()> userNo_;
    QHash<QString, Entry> entries_;
    std::unique_ptr<Timer> expiry_;
    bool loaded_ = false;
    Lifetime lifetime_;
};

} // namespace plix
