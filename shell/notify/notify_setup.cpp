/*
 * Builds the desktop side of notifications and connects it to the client. The constructor makes
 * the parts that need no probing; attach() brings the root and its notify feature, apply() the
 * capabilities and, where possible, the tray. Both end in connectWhenReady(), which does nothing
 * until the feature and the capabilities are there, so the later of the two calls completes the
 * set-up. Clicks travel back from the notifications or the tray to the feature, which opens the
 * conversation.
 */
#include "shell/notify/notify_setup.h"

#include "app/features/notify/notify_feature.h"
#include "app/i18n/locale_store.h"
#include "app/overlays/toast_host.h"
#include "app/root/app_root.h"
#include "core/notify/notify_texts.h"
#include "core/time/clock.h"
#include "shell/commands/shell_commands.h"
#include "shell/main_window.h"
#include "shell/notify/freedesktop_notifications.h"
#include "shell/notify/launcher_badge.h"
#include "shell/notify/message_sound.h"
#include "shell/notify/shell_desktop_alerts.h"
#include "shell/notify/tray_icon.h"
#include "shell/shell_log.h"

#include <QtCore/QCoreApplication>
#include <QtDBus/QDBusConnection>
#include <QtQuick/QQuickView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QSystemTrayIcon>

using namespace Qt::StringLiterals;

namespace plix::shell {

namespace {

// Only DIRECT_AI gives the direct route; other types, an empty one included, count as a group.
NotificationRouteKind routeKindOf(const QString &conversationType) {
    return conversationType == u"DIRECT_AI"_s ? NotificationRouteKind::DirectAi : NotificationRouteKind::Group;
}

} // namespace

NotifySetup::NotifySetup(MainWindow &window, ShellServices &services, const QString &desktopFileName,
                         QObject *parent)
    : QObject(parent), window_(window), services_(services),
      notifications_(std::make_unique<FreedesktopNotifications>(QDBusConnection::sessionBus(), desktopFileName)),
      badge_(std::make_unique<LauncherBadge>(QDBusConnection::sessionBus(), desktopFileName)),
      sound_(std::make_unique<MessageSound>()) {
    // The alerts keep plain pointers to the three parts above. alerts_ is declared after them in
    // the class, so it is destroyed before them.
    alerts_ = std::make_unique<ShellDesktopAlerts>(ShellDesktopAlerts::Parts{
        .notifications = notifications_.get(),
        .badge = badge_.get(),
        .sound = sound_.get(),
        .window = window.view(),
        .showPermissionHint =
            [this] {
                // The hint needs the root's toasts and texts; before attach(), or once the root is
                // gone, it is dropped.
                if (root_)
                    root_->toasts().show(root_->locale().text(notify_keys::kPermissionHint.toString()));
            },
    });
    connect(notifications_.get(), &FreedesktopNotifications::activated, this,
            [this](const NotificationRoute &route, const QString &scope) {
                // The window comes forward only if the feature accepts the route, so a click it
                // refuses for its scope leaves the window as it is.
                if (feature_ && feature_->openFromNotification(route, scope))
                    window_.showMainWindow();
            });
}

NotifySetup::~NotifySetup() {
    // The feature was given a plain pointer to alerts_, which must be taken back before the
    // members are destroyed.
    if (feature_)
        feature_->setDesktop(nullptr);
    // Cleared only while it still points to our tray, so that another one set there is kept.
    if (services_.tray == tray_.get())
        services_.tray = nullptr;
}

void NotifySetup::attach(app::AppRoot &root) {
    root_ = &root;
    feature_ = &root.feature<app::NotifyFeature>();
    QQuickView *view = window_.view();
    connect(view, &QWindow::activeChanged, feature_, [feature = feature_, view] {
        if (feature)
            feature->setWindowFocused(view->isActive());
    });
    // activeChanged reports changes only, so the present state is passed on once by hand.
    feature_->setWindowFocused(view->isActive());
    connectWhenReady();
}

void NotifySetup::apply(const DesktopCaps &caps) {
    caps_ = caps;
    notifications_->setBodyMarkup(caps.notificationBodyMarkup);
    // The menu is a widget: without a QApplication (tests) there is no tray.
    // Qt draws into a status notifier host, or an XEmbed tray on X11, which
    // the bus probe cannot see.
    const bool widgets = qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
    // The tray is made at most once: a later apply() updates the capabilities and the markup
    // setting but keeps the icon.
    if (!tray_ && widgets && (caps.tray || QSystemTrayIcon::isSystemTrayAvailable())) {
        const QImage icon(u":/plix/icons/128x128.png"_s);
        // The tray asks for these texts on each menu rebuild, so they follow the current language;
        // the fixed English ones serve until a root is attached.
        tray_ = std::make_unique<TrayIcon>(SystemClock::instance(), icon, [this] {
            if (!root_)
                return TrayMenuTexts{u"Open Plix"_s, u"Quit Plix"_s};
            return TrayMenuTexts{root_->locale().text(u"desktopNotify.trayOpen"_s),
                                 root_->locale().text(u"desktopNotify.trayQuit"_s)};
        }, caps.tray ? TrayMenuHost::StatusNotifier : TrayMenuHost::Widget);
        connect(tray_.get(), &TrayIcon::showRequested, &window_, &MainWindow::showMainWindow);
        connect(tray_.get(), &TrayIcon::quitRequested, qApp, &QCoreApplication::quit);
        connect(tray_.get(), &TrayIcon::openConversationRequested, this,
                [this](const QString &conversationId, const QString &conversationType) {
                    // A tray row carries no account scope, so the current one is used. The window
                    // needs no call here, as the tray emits showRequested before this signal.
                    if (feature_)
                        feature_->openFromNotification({conversationId, routeKindOf(conversationType)},
                                                       feature_->currentScope());
                });
        window_.setTrayIconPresent(true);
        services_.tray = tray_.get();
        alerts_->setTray(tray_.get());
        qCInfo(lcShell) << "tray icon set up";
    }
    connectWhenReady();
}

void NotifySetup::connectWhenReady() {
    if (!feature_ || !caps_)
        return;
    if (tray_ && root_) {
        // This can run more than once with the same tray and root; the unique connection keeps a
        // language change from rebuilding the menu several times.
        connect(&root_->locale(), &app::LocaleStore::textsChanged, tray_.get(), &TrayIcon::refreshTexts,
                Qt::UniqueConnection);
        // The menu may have been built with the fallback texts, before the root was known.
        tray_->refreshTexts();
    }
    // Comes last, so the feature finds the tray already in place when it gets its desktop.
    feature_->setDesktop(alerts_.get());
}

} // namespace plix::shell
