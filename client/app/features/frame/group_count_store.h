#pragma once

#include "app/features/session/auth_store.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>

namespace plix {
class GroupListStore;
}

namespace plix::app {

class Router;

// How many islands the signed-in user has, and the gate over the screens
// while that is not known: an activity indicator while it loads, "Couldn't
// load" with "Retry" when it failed. The in-app web screen is never gated.
// Islands kept with the session open the gate before the list loads, so a
// restored session shows its screens at once; the load still runs and its
// failure still closes the gate.
class GroupCountStore final : public QObject {
    Q_OBJECT
    Q_PROPERTY(Gate gate READ gate NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(QString failureReasonKey READ failureReasonKey NOTIFY changed)

public:
    enum class Gate { None, Loading, Failed };
    Q_ENUM(Gate)

    // `known`: the list loaded, or islands kept with the session.
    static Gate resolveGate(AuthStore::Status auth, bool known, bool failed, bool onWebRoute);

    // Every collaborator must outlive the store.
    GroupCountStore(GroupListStore &groups, AuthStore &auth, Router &router, QObject *parent = nullptr);

    Gate gate() const;
    // Non-archived islands of the loaded list; -1 until loaded. The route
    // guard decides on this one, never on the session's copy.
    int count() const;
    // The locale key saying why the islands could not load, in plain words.
    QString failureReasonKey() const;
    bool loaded() const;

    // Loads for the signed-in user; a change of user drops the old count.
    Q_INVOKABLE void retry();

signals:
    void changed();

private:
    void followAuth();
    QCoro::Task<> load();

    GroupListStore &groups_;
    AuthStore &auth_;
    Router &router_;
    QString servedUser_;
};

} // namespace plix::app
