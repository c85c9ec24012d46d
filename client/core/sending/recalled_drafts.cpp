/*
 * Holds the texts of unsent messages in memory and mirrors the whole map into one storage value
 * after changes. A single timer waits for the earliest expiry, then prunes, writes and arms itself
 * for the next one. Reading checks the age itself, so an expired text stays hidden even if the
 * timer is late.
 */
#include "core/sending/recalled_drafts.h"

#include "core/storage/key_value_store.h"
#include "core/time/clock.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

QCoro::Task<> ignoreFailure(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace

RecalledDrafts::RecalledDrafts(Clock &clock, KeyValueStore &storage, std::function<QString()> userNo)
    : clock_(clock), storage_(storage), userNo_(std::move(userNo)), expiry_(clock.createTimer()) {
    // The timer is also the connection's context, so the callback ends with it and can't outlive
    // this object.
    QObject::connect(expiry_.get(), &Timer::timeout, expiry_.get(), [this] {
        prune();
        write();
        schedule();
    });
}

// Defined here because the header only forward-declares Timer, which unique_ptr must see whole to
// delete.
RecalledDrafts::~RecalledDrafts() = default;

QCoro::Task<> RecalledDrafts::load() {
    if (loaded_)
        co_return;
    // Set before the first suspension, so a second call made during the read doesn't start
    // another.
    loaded_ = true;
    const AbortSignal alive = lifetime_.signal();
    std::optional<QString> stored;
    try {
        auto reading = storage_.get(kKey);
        stored = co_await std::move(reading);
    } catch (...) {
    }
    // This object may be gone once the read resumes; the signal is a local, so it can be checked
    // before members are touched.
    if (alive.aborted())
        co_return;
    const QJsonObject object = stored ? QJsonDocument::fromJson(stored->toUtf8()).object() : QJsonObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonObject value = it.value().toObject();
        const QString text = value.value(u"text"_s).toString();
        if (text.isEmpty() || !value.value(u"recalledAt"_s).isDouble() || !it.key().contains(u':'))
            continue;
        // What was kept in memory meanwhile is newer.
        if (!entries_.contains(it.key()))
            entries_.insert(it.key(), {text, qint64(value.value(u"recalledAt"_s).toDouble())});
    }
    // Writing back after pruning also clears skipped malformed entries from storage.
    prune();
    write();
    schedule();
}

void RecalledDrafts::keep(const QString &messageId, const QString &text) {
    const QString userNo = userNo_();
    if (userNo.isEmpty() || text.isEmpty() || messageId.isEmpty())
        return;
    // Keeping the same message again replaces its text and restarts its window.
    entries_.insert(userNo + u':' + messageId, {text, clock_.wallMs()});
    write();
    schedule();
}

QString RecalledDrafts::read(const QString &messageId) const {
    const QString userNo = userNo_();
    if (userNo.isEmpty())
        return {};
    const auto found = entries_.constFind(userNo + u':' + messageId);
    if (found == entries_.cend())
        return {};
    const qint64 age = clock_.wallMs() - found->recalledAt;
    // An age of 299999 ms returns the text and 300000 does not. A negative age, after the clock
    // was set back, counts as expired. prune() must use the same bounds.
    return age >= 0 && age < kRecallReeditWindowMs ? found->text : QString();
}

void RecalledDrafts::forgetUser(const QString &userNo) {
    // The colon keeps user 1 from matching the entries of user 12.
    const QString prefix = userNo + u':';
    const auto before = entries_.size();
    entries_.removeIf([&](const auto &entry) { return entry.key().startsWith(prefix); });
    if (entries_.size() != before)
        write();
    schedule();
}

void RecalledDrafts::prune() {
    const qint64 now = clock_.wallMs();
    entries_.removeIf([now](const auto &entry) {
        const qint64 age = now - entry.value().recalledAt;
        return age < 0 || age >= kRecallReeditWindowMs;
    });
}

void RecalledDrafts::schedule() {
    if (entries_.isEmpty()) {
        expiry_->stop();
        return;
    }
    qint64 next = std::numeric_limits<qint64>::max();
    for (const Entry &entry : std::as_const(entries_))
        next = std::min(next, entry.recalledAt + kRecallReeditWindowMs);
    // Entries from 1000 and 61000 make the earliest expiry 301000, so at 201000 the wait is 100000
    // ms. An overdue one gives 0, not a negative wait.
    expiry_->start(std::max<qint64>(0, next - clock_.wallMs()));
}

void RecalledDrafts::write() {
    QJsonObject object;
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it)
        object.insert(it.key(), QJsonObject{{u"text"_s, it->text}, {u"recalledAt"_s, double(it->recalledAt)}});
    // An empty map removes the key rather than storing an empty object.
    [[maybe_unused]] auto writing = ignoreFailure(
        object.isEmpty() ? storage_.remove(kKey)
                         : storage_.set(kKey, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact))));
}

} // namespace plix
