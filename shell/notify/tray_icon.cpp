/*
 * Draws the tray icon and turns clicks on it and its menu into signals. A normal and an alert
 * image are kept ready; the blinker chooses between them through showImage(). The menu is rebuilt
 * from the last payload and freshly fetched texts whenever either changes.
 */
#include "shell/notify/tray_icon.h"

#include "shell/notify/tray_blinker.h"
#include "shell/notify/tray_images.h"

#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSystemTrayIcon>

using namespace Qt::StringLiterals;

namespace plix::shell {

TrayIcon::TrayIcon(Clock &clock, QImage icon, std::function<TrayMenuTexts()> texts, TrayMenuHost host,
                   QObject *parent)
    : QObject(parent), icon_(std::move(icon)), texts_(std::move(texts)), host_(host), menu_(std::make_unique<QMenu>()),
      tray_(std::make_unique<QSystemTrayIcon>()) {
    blinker_ = std::make_unique<TrayBlinker>(clock, [this](bool alertPhase) { showImage(alertPhase); });
    // Creates both images, so the icon has a picture before show().
    setBadgeCount(0);
    tray_->setToolTip(u"Plix"_s);
    tray_->setContextMenu(menu_.get());
    connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            emit showRequested();
    });
    rebuildMenu();
    tray_->show();
}

TrayIcon::~TrayIcon() {
    tray_->hide();
}

void TrayIcon::setBadgeCount(qint64 count) {
    normal_ = trayImageWithBadge(icon_, count);
    // Derived from the badged image, so the count stays visible in both phases. Redrawing the
    // phase now on screen keeps a new count from disturbing a running blink.
    alert_ = trayAlertImage(normal_);
    showImage(alertShown_);
}

void TrayIcon::refreshTexts() {
    rebuildMenu();
}

void TrayIcon::setAlert(bool alert) {
    blinker_->setAlert(alert);
}

void TrayIcon::setPreview(const QJsonValue &payload) {
    payload_ = payload;
    rebuildMenu();
}

void TrayIcon::previewOpen(const QString &conversationId, const QString &conversationType) {
    // The blink stops first, then the window is asked for, and only then the conversation;
    // listeners of the last signal can rely on the window request having gone out.
    blinker_->setAlert(false);
    emit showRequested();
    emit openConversationRequested(conversationId, conversationType);
}

void TrayIcon::previewIgnore() {
    blinker_->setAlert(false);
}

void TrayIcon::showImage(bool alertPhase) {
    alertShown_ = alertPhase;
    tray_->setIcon(QIcon(QPixmap::fromImage(alertPhase ? alert_ : normal_)));
}

void TrayIcon::rebuildMenu() {
    using Kind = TrayMenuEntry::Kind;
    // Clearing deletes the actions the menu owns together with their connections, so rebuilding
    // does not pile up handlers.
    menu_->clear();
    // A payload that is not an object, such as the initial null, is read as an empty one.
    for (const TrayMenuEntry &entry : trayMenuEntries(payload_.toObject(), texts_(), host_)) {
        if (entry.kind == Kind::Separator) {
            menu_->addSeparator();
            continue;
        }
        QAction *action = menu_->addAction(entry.text);
        switch (entry.kind) {
        case Kind::Open:
            connect(action, &QAction::triggered, this, &TrayIcon::showRequested);
            break;
        case Kind::Conversation:
            // The id and type are copied into the handler, because the entry lives only as long as
            // this loop.
            connect(action, &QAction::triggered, this,
                    [this, id = entry.conversationId, type = entry.conversationType] { previewOpen(id, type); });
            break;
        case Kind::More:
            // Information only, so it cannot be chosen.
            action->setEnabled(false);
            break;
        case Kind::IgnoreAll:
            connect(action, &QAction::triggered, this, &TrayIcon::previewIgnore);
            break;
        case Kind::Quit:
            connect(action, &QAction::triggered, this, &TrayIcon::quitRequested);
            break;
        // Handled before the switch; listed so that each kind has a case.
        case Kind::Separator:
            break;
        }
    }
}

} // namespace plix::shell
