#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace plix::app {

// The navigation stack of screens addressed by path. The root layout shows
// the top entry; push, replace and dismissTo change the stack as one step.
class Router : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString current READ current NOTIFY changed)
    Q_PROPERTY(QStringList stack READ stack NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)

public:
    static inline const QString kNotFound = QStringLiteral("/+not-found");

    explicit Router(QString initialPath, QObject *parent = nullptr);

    QString current() const { return stack_.last(); }
    QStringList stack() const { return stack_; }
    bool canGoBack() const { return stack_.size() > 1; }

    Q_INVOKABLE void push(const QString &path);
    Q_INVOKABLE void replace(const QString &path);
    // Pops back to the nearest entry for `path`; without one, replaces the
    // top with it.
    Q_INVOKABLE void dismissTo(const QString &path);
    // Pops one entry; the last one stays.
    Q_INVOKABLE void back();
    // Clears the stack down to `path` alone (sign-in and sign-out).
    Q_INVOKABLE void reset(const QString &path);

    // The page (relative to the client's root) that shows `path`.
    Q_INVOKABLE static QString pageFor(const QString &path);

signals:
    void changed();

private:
    static QString routable(const QString &path);
    QStringList stack_;
};

} // namespace plix::app
