/*
 * Keeps one reaction directory per API environment and fills it from two sources in turn. ensure()
 * runs load() through the environment's single flight; load() applies the stored copy, then
 * fetches, applies and writes back the service's catalog. Both sources go through apply(), which
 * replaces an entry only once the catalog has passed its checks and then emits changed(). load()
 * lets failures out, and ensure() logs them.
 */
#include "core/reactions/reaction_catalog_store.h"

#include "core/logging/categories.h"
#include "core/storage/key_value_store.h"
#include "core/time/clock.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

QString storageKey(const QString &environment) {
    return u"@plix/reaction_catalog_v1:"_s + environment;
}

} // namespace

ReactionCatalogStore::ReactionCatalogStore(ReactionCatalogDeps deps, QObject *parent)
    : QObject(parent), deps_(std::move(deps)) {}

ReactionDirectory ReactionCatalogStore::directory() const {
    // value() gives a default entry for an environment not loaded yet, without inserting one.
    return entries_.value(deps_.environment()).directory;
}

QCoro::Task<> ReactionCatalogStore::ensure() {
    const AbortSignal signal = lifetime_.signal();
    const QString environment = deps_.environment();
    try {
        auto &flight = flights_[environment];
        if (!flight)
            flight = std::make_unique<SingleFlight<void>>();
        auto loading = flight->run([this, environment](AbortSignal work) { return load(environment, work); }, signal);
        co_await std::move(loading);
    } catch (...) {
        if (!signal.aborted())
            qCWarning(lcCore) << "reaction catalog not loaded:" << describeError(std::current_exception()).name;
    }
}

QCoro::Task<> ReactionCatalogStore::load(QString environment, AbortSignal signal) {
    Entry &entry = entries_[environment];
    if (!entry.hydrated) {
        // Set before the first suspension, so the storage is read at most once per environment.
        entry.hydrated = true;
        if (!entry.remoteTried) {
            auto reading = deps_.storage->get(storageKey(environment));
            const auto stored = co_await std::move(reading);
            signal.throwIfAborted();
            if (stored) {
                const auto kept = readStoredReactionDirectory(QJsonDocument::fromJson(stored->toUtf8()).object());
                try {
                    apply(environment, kept.catalog, kept.knownTypes);
                } catch (const InvalidReactionCatalogError &) {
                    // a stored catalog that no longer holds together waits for the service's
                }
            }
        }
    }
    // Looked up again here and below: an insertion for another environment during an await can
    // rehash the QHash and leave the earlier reference dangling. After a failure at 100,000 ms,
    // retryAfter is 130,000: a call at 129,999 returns here, one at 130,000 fetches.
    if (entries_[environment].remoteTried || deps_.clock->monotonicMs() < entries_[environment].retryAfter)
        co_return;
    try {
        auto fetching = deps_.fetch(signal);
        const ImReactionCatalog catalog = co_await std::move(fetching);
        signal.throwIfAborted();
        // An answer that arrives after a switch of environment is dropped without setting
        // remoteTried, so a later load of this environment fetches again.
        if (deps_.environment() != environment)
            co_return;
        apply(environment, catalog, entries_[environment].directory.knownTypes);
        entries_[environment].remoteTried = true;
    } catch (const AbortError &) {
        throw;
    } catch (...) {
        if (!signal.aborted())
            entries_[environment].retryAfter = deps_.clock->monotonicMs() + kReactionCatalogRetryMs;
        throw;
    }
    const Entry &applied = entries_[environment];
    auto storing = deps_.storage->set(
        storageKey(environment),
        QString::fromUtf8(QJsonDocument(writeStoredReactionDirectory(applied.catalog, applied.directory.knownTypes)
                                            .toObject())
                              .toJson(QJsonDocument::Compact)));
    co_await std::move(storing);
}

void ReactionCatalogStore::apply(const QString &environment, const ImReactionCatalog &catalog,
                                 const QList<ImReactionOption> &known) {
    // Throws before the entry is touched, so a refused catalog leaves the previous one in place.
    ReactionDirectory next = applyReactionCatalog(catalog, known);
    Entry &entry = entries_[environment];
    entry.catalog = catalog;
    entry.directory = std::move(next);
    Q_EMIT changed();
}

} // namespace plix
