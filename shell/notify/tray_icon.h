#pragma once

#include "shell/commands/tray_commands.h"
#include "shell/notify/tray_menu.h"

#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtGui/QImage>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace plix {
class Clock;
}

namespace plix::shell {

class TrayBlinker;

// The notification-area icon (a status notifier item or an XEmbed icon,
// whichever the desktop has): the unread count on it, the blink while
// messages arrive unseen, and its menu, rebuilt from each preview payload.
// Needs a QApplication (the menu is a widget).
class TrayIcon final : public QObject, public TrayCommands {
    Q_OBJECT
public:
    TrayIcon(Clock &clock, QImage icon, std::function<TrayMenuTexts()> texts, TrayMenuHost host,
             QObject *parent = nullptr);
    ~TrayIcon() override;

    void setBadgeCount(qint64 count);
    // The texts changed (another display language): the menu follows.
    void refreshTexts();
    QMenu *menu() const { return menu_.get(); }

    // TrayCommands
    void setAlert(bool alert) override;
    void setPreview(const QJsonValue &payload) override;
    QJsonValue preview() const override { return payload_; }
    void previewReady(double, double) override {}
    void previewMouse(bool) override {}
    void previewOpen(const QString &conversationId, const QString &conversationType) override;
    void previewIgnore() override;

signals:
    void showRequested();
    void openConversationRequested(const QString &conversationId, const QString &conversationType);
    void quitRequested();

private:
    void rebuildMenu();
    void showImage(bool alertPhase);

    QImage icon_;
    std::function<TrayMenuTexts()> texts_;
    TrayMenuHost host_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::unique_ptr<TrayBlinker> blinker_;
    QJsonValue payload_;
    QImage normal_;
    QImage alert_;
    bool alertShown_ = false;
};

} // namespace plix::shell
