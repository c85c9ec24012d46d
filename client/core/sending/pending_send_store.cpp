/*
 * Keeps each unaccepted send under its own storage key and remembers which key belongs to which
 * client message id. Saving the same id again overwrites its entry, and removing it needs that
 * remembered key, so loaded sends must be adopted first. Writes are started and left to run, while
 * loading is awaited and reports whether it was complete.
 */
#include "core/sending/pending_send_store.h"

#include "core/storage/key_value_store.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QUrl>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// The task is taken by value so that it lives in this coroutine's frame until it ends.
QCoro::Task<> swallow(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        // The send itself goes on; only its survival of a crash is lost.
    }
}

} // namespace

void PendingSendStore::setAccount(const QString &account) {
    if (account == account_)
        return;
    account_ = account;
    // The old account's entries stay in storage; forgetting their keys means a late remove for one
    // of them does nothing.
    keys_.clear();
}

QString PendingSendStore::accountPrefix() const {
    // Encoding turns "|" into %7C and "/" into %2F, so the closing slash is the only one the
    // account part has. Without it, user 7's prefix would also match user 71's keys.
    return kPrefix + QString::fromLatin1(QUrl::toPercentEncoding(account_)) + u'/';
}

void PendingSendStore::fire(QCoro::Task<> task) {
    [[maybe_unused]] auto running = swallow(std::move(task));
}

void PendingSendStore::save(const PendingSend &send) {
    if (account_.isEmpty())
        return;
    QString &key = keys_[send.clientMessageId];
    if (key.isEmpty()) {
        // Zero padding makes text order equal number order: time 1500 with counter 1 starts
        // "000000000001500.0000000001.". The counter separates sends created in the same
        // millisecond.
        key = accountPrefix() + u"%1.%2."_s.arg(send.createdAtMs, 15, 10, QChar(u'0')).arg(++counter_, 10, 10, QChar(u'0'))
              + send.clientMessageId;
    }
    fire(storage_.set(key, QString::fromUtf8(QJsonDocument(writePendingSend(send)).toJson(QJsonDocument::Compact))));
}

void PendingSendStore::remove(const QString &clientMessageId) {
    const QString key = keys_.take(clientMessageId);
    if (!key.isEmpty())
        fire(storage_.remove(key));
}

QCoro::Task<PendingSendStore::Loaded> PendingSendStore::load() const {
    if (account_.isEmpty())
        return []() -> QCoro::Task<Loaded> { co_return {}; }();
    return readAll(storage_, accountPrefix());
}

void PendingSendStore::adopt(const PendingSend &send) {
    // A send loaded before an account switch is ignored here, so its key can't mix with the new
    // account's.
    if (!send.storeKey.startsWith(accountPrefix()))
        return;
    keys_.insert(send.clientMessageId, send.storeKey);
}

QCoro::Task<PendingSendStore::Loaded> PendingSendStore::readAll(KeyValueStore &storage, QString prefix) {
    Loaded out;
    try {
        const QStringList keys = co_await storage.keys(prefix);
        QStringList unreadable;
        for (const QString &key : keys) {
            const std::optional<QString> value = co_await storage.get(key);
            // The key can vanish between listing and reading, as other processes share the
            // storage.
            if (!value)
                continue;
            auto send = readPendingSend(QJsonDocument::fromJson(value->toUtf8()).object());
            if (!send) {
                unreadable << key;
                continue;
            }
            send->storeKey = key;
            out.sends << *send;
        }
        if (!unreadable.isEmpty())
            co_await storage.removeMany(unreadable);
    } catch (...) {
        // What could not be read is not lost: it stays for the next start.
        out.complete = false;
    }
    co_return out;
}

} // namespace plix
