#pragma once

#include "core/sending/pending_send.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

namespace plix {

class KeyValueStore;

// The account's unaccepted sends in the profile's key-value store, one key per
// send, so that processes sharing the profile (the window, the command line)
// never overwrite each other's sends. Keys sort in creation order:
// "@plix/pending_sends.v1/<account>/<created ms>.<n>.<client message id>".
// Writes are not awaited: the store applies them in call order, and a failed
// write only costs the send's survival of a crash, never the send.
class PendingSendStore {
public:
    static inline const QString kPrefix = QStringLiteral("@plix/pending_sends.v1/");

    explicit PendingSendStore(KeyValueStore &storage) : storage_(storage) {}

    // The account ("<API origin>|<user number>"); empty: none, nothing kept.
    void setAccount(const QString &account);
    const QString &account() const { return account_; }

    void save(const PendingSend &send);
    void remove(const QString &clientMessageId);
    struct Loaded {
        QList<PendingSend> sends;
        // False when the storage failed: some sends may be missing.
        bool complete = true;
    };
    // The account's kept sends in creation order; unreadable entries are
    // removed. Storage failures give what was read. The storage must outlive
    // the task (the store need not).
    QCoro::Task<Loaded> load() const;
    // Takes a loaded send (of the current account) as one of its own.
    void adopt(const PendingSend &send);

private:
    QString accountPrefix() const;
    static QCoro::Task<Loaded> readAll(KeyValueStore &storage, QString prefix);
    void fire(QCoro::Task<> task);

    KeyValueStore &storage_;
    QString account_;
    QHash<QString, QString> keys_; // client message id -> key
    quint32 counter_ = 0;
};

} // namespace plix
