#pragma once

#include "core/async/lifetime.h"
#include "core/reactions/recent_reactions.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

namespace plix {

class Clock;
class KeyValueStore;

// The recent reactions of one scope (environment and user), read once from
// the profile and written after each recorded use. A change of scope starts
// from that scope's stored list; a read that finishes after another change
// is dropped.
class RecentReactionsStore : public QObject {
    Q_OBJECT
public:
    RecentReactionsStore(KeyValueStore &storage, Clock &clock, QObject *parent = nullptr);

    QCoro::Task<> setScope(QString environment, QString userNo);
    QList<RecentReaction> ranked(const QStringList &catalogOrder = {}) const;
    // Fire-and-forget write: the store keeps call order.
    void record(const QString &reactionTypeId, const QStringList &catalogOrder = {});

Q_SIGNALS:
    void changed();

private:
    void store();

    KeyValueStore &storage_;
    Clock &clock_;
    QString key_;
    quint64 generation_ = 0;
    bool reading_ = false;
    // Uses recorded while the stored list was still on its way: laid over it.
    QList<QPair<QString, qint64>> recordedWhileReading_;
    QList<RecentReaction> entries_;
    Lifetime lifetime_;
};

} // namespace plix
