#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

namespace plix::app {

// The navigation stack of screens addressed by path. The root layout shows
// the top entry; push, replace and dismissTo change the stack as one step.
class Router : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString current READ current NOTIFY changed)
    Q_PROPERTY(QStringList stack READ stack NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    // The bracketed segments and query parameters of the current path.
    Q_PROPERTY(QVariantMap params READ params NOTIFY changed)

public:
    static inline const QString kNotFound = QStringLiteral("/+not-found");

    explicit Router(QString initialPath, QObject *parent = nullptr);

    QString current() const { return stack_.last(); }
    QStringList stack() const { return stack_; }
    bool canGoBack() const { return stack_.size() > 1; }
    QVariantMap params() const;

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
    Q_INVOKABLE QString pageFor(const QString &path) const;
    // {page, titleKey, kind ("screen", "tab", "placeholder", "phoneApp"), params}.
    Q_INVOKABLE QVariantMap routeOf(const QString &path) const;

    // Debug screens are routable only while debug tools are enabled.
    void setDebugToolsEnabled(bool enabled) { debugTools_ = enabled; }

signals:
    void changed();

private:
    QString routable(const QString &path) const;
    bool debugTools_ = false; // before stack_: the constructor routes
    QStringList stack_;
};

} // namespace plix::app
