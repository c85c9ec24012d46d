#pragma once

#include "core/async/lifetime.h"
#include "core/async/single_flight.h"
#include "core/reactions/reaction_catalog.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QObject>

#include <functional>
#include <map>
#include <memory>

namespace plix {

class Clock;
class KeyValueStore;

inline constexpr qint64 kReactionCatalogRetryMs = 30'000;

struct ReactionCatalogDeps {
    KeyValueStore *storage = nullptr;
    Clock *clock = nullptr;
    std::function<QString()> environment; // the API environment now
    std::function<QCoro::Task<ImReactionCatalog>(AbortSignal)> fetch;
};

// The reaction directory of each API environment: the stored copy first,
// then the service's catalog once per run (again no sooner than 30 s after a
// failure). Screens call ensure() when they appear and when the window comes
// back.
class ReactionCatalogStore : public QObject {
    Q_OBJECT
public:
    explicit ReactionCatalogStore(ReactionCatalogDeps deps, QObject *parent = nullptr);

    // The current environment's directory (empty until loaded).
    ReactionDirectory directory() const;
    // Never throws; a failure keeps the directory as it was.
    QCoro::Task<> ensure();

Q_SIGNALS:
    void changed();

private:
    struct Entry {
        ImReactionCatalog catalog;
        ReactionDirectory directory;
        bool hydrated = false;
        bool remoteTried = false;
        qint64 retryAfter = 0;
    };
    QCoro::Task<> load(QString environment, AbortSignal signal);
    void apply(const QString &environment, const ImReactionCatalog &catalog, const QList<ImReactionOption> &known);

    ReactionCatalogDeps deps_;
    QHash<QString, Entry> entries_;
    // One load at a time per environment; a caller of another never joins it.
    std::map<QString, std::unique_ptr<SingleFlight<void>>> flights_;
    Lifetime lifetime_;
};

} // namespace plix
