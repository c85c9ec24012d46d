#pragma once

#include "shell/app_config.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>

class QQuickView;
class QQmlEngine;

namespace plix::shell {

// The `main` window: a Qt Quick view showing the client's root page, sized and
// titled from the configuration and placed by the window manager. Closing it
// never quits: with a tray icon the application hides, without one the window
// is minimized (a hidden window with no tray could only come back through a
// relaunch). Only a quit of the whole application closes it.
class MainWindow : public QObject {
    Q_OBJECT
public:
    explicit MainWindow(const WindowConfig &config, QObject *parent = nullptr);
    ~MainWindow() override;

    QQuickView *view() const { return view_; }
    QQmlEngine *engine() const;

    // Loads `page` (asynchronously for our own scheme) and shows the window
    // once it can draw it, or once loading failed. A later page replaces the
    // one shown.
    void load(const QUrl &page);

    // show_main_window: show, leave the minimized state, take the focus.
    void showMainWindow();

    // The tray set-up says whether an icon is there to bring the window back.
    void setTrayIconPresent(bool present) { trayIconPresent_ = present; }
    bool trayIconPresent() const { return trayIconPresent_; }

    // Shown and not minimized (hidden to the tray counts as not shown).
    // Keyboard focus plays no part.
    bool isActive() const { return active_; }

signals:
    void quitRequested();       // Ctrl+Q
    void firstFrameSwapped();   // once, on the GUI thread
    void closeHandled(bool hidden);
    void activeChanged(bool active);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onStatusChanged();
    void hideOrMinimize();

    QQuickView *view_ = nullptr;
    bool trayIconPresent_ = false;
    bool shownOnce_ = false;
    bool firstFrameSeen_ = false;
    bool quitting_ = false;
    bool active_ = false;
};

} // namespace plix::shell
