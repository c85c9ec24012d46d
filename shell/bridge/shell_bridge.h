#pragma once

#include "shell/desktop_caps.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtQml/QJSValue>

#include <map>

class QQmlEngine;

namespace plix::shell {

class CommandDispatcher;
class ShellEvents;
class UrlOpener;
struct AppConfig;

// The one object through which a page reaches the shell, as the QML singleton
// `DesktopShell` of module `Plix.Shell` (one bridge per window engine):
//   DesktopShell.invoke("get_tray_preview", {}).then(...)
//   DesktopShell.listen("tray://open-conversation", e => ...).then(unlisten => ...)
// Promises are settled on every path; a page destroyed first is never called back.
class ShellBridge : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isDesktopShell READ isDesktopShell CONSTANT)
    Q_PROPERTY(QString windowLabel READ windowLabel CONSTANT)
    Q_PROPERTY(QString productName READ productName CONSTANT)
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)
    Q_PROPERTY(QString bundleIdentifier READ bundleIdentifier CONSTANT)
    Q_PROPERTY(QString buildNumber READ buildNumber CONSTANT)
    Q_PROPERTY(bool capabilitiesKnown READ capabilitiesKnown NOTIFY capabilitiesChanged)
    Q_PROPERTY(QJsonObject capabilities READ capabilities NOTIFY capabilitiesChanged)

public:
    ShellBridge(QQmlEngine *engine, QString windowLabel, const CommandDispatcher &dispatcher, ShellEvents &events,
                const UrlOpener &urlOpener, const AppConfig &config, QObject *parent = nullptr);
    ~ShellBridge() override;

    // Makes `import Plix.Shell` resolve to the bridge of the importing engine.
    static void registerQmlModule();

    bool isDesktopShell() const { return true; }
    QString windowLabel() const { return windowLabel_; }
    QString productName() const;
    QString appVersion() const;
    QString bundleIdentifier() const;
    QString buildNumber() const;
    bool capabilitiesKnown() const { return capabilitiesKnown_; }
    QJsonObject capabilities() const { return capabilities_.toJson(); }
    void setCapabilities(const DesktopCaps &caps);

    // A promise of the command's JSON result; rejected with a string.
    Q_INVOKABLE QJSValue invoke(const QString &command, const QJSValue &args = QJSValue());
    // `handler` receives {payload}; a promise of a function that stops listening.
    Q_INVOKABLE QJSValue listen(const QString &name, const QJSValue &handler);
    Q_INVOKABLE void unlisten(int listenerId);
    // Hands an address to the system's handler if the allow-list admits it;
    // failures are only logged.
    Q_INVOKABLE void openExternalUrl(const QString &url);
    // The link rule for rich text (Text.onLinkActivated); true when the shell
    // took the link, false when the page should route it itself.
    Q_INVOKABLE bool openLink(const QString &url, int modifiers = 0);

signals:
    void capabilitiesChanged();

private:
    struct Pending {
        QJSValue resolve;
        QJSValue reject;
    };
    QJSValue newPromise(quint64 *id);
    void settle(quint64 id, bool ok, const QJSValue &value);
    QCoro::Task<> run(QString command, QJsonObject args, quint64 id);
    void deliver(const QString &name, const QJsonValue &payload, const QString &target);

    QQmlEngine *engine_;
    QString windowLabel_;
    const CommandDispatcher &dispatcher_;
    const UrlOpener &urlOpener_;
    const AppConfig &config_;
    DesktopCaps capabilities_;
    bool capabilitiesKnown_ = false;
    QJSValue deferredFactory_;
    QJSValue unlistenFactory_;
    quint64 nextPromise_ = 1;
    std::map<quint64, Pending> pending_;
    int nextListener_ = 1;
    std::map<int, std::pair<QString, QJSValue>> listeners_;
};

} // namespace plix::shell
