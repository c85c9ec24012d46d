#include "shell/main_window.h"

#include "shell/shell_log.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QShortcut>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickView>

#include <utility>

using namespace Qt::StringLiterals;

namespace plix::shell {

MainWindow::MainWindow(const WindowConfig &config, QObject *parent) : QObject(parent), view_(new QQuickView) {
    view_->setTitle(config.title);
    view_->resize(config.size);
    view_->setMinimumSize(config.minimumSize);
    view_->setResizeMode(QQuickView::SizeRootObjectToView);
    // The loading view's colour, so the window never flashes white.
    view_->setColor(QColor(0xF4, 0xF1, 0xEA));
    view_->installEventFilter(this);
    connect(view_, &QQuickView::statusChanged, this, &MainWindow::onStatusChanged);
    connect(view_, &QWindow::visibilityChanged, this, [this](QWindow::Visibility visibility) {
        const bool active = visibility != QWindow::Hidden && visibility != QWindow::Minimized;
        if (std::exchange(active_, active) != active)
            emit activeChanged(active);
    });
    // Quitting (Ctrl+Q, a signal, the session ending) first asks every window
    // to close; seeing the quit request first lets ours agree.
    QCoreApplication::instance()->installEventFilter(this);

    auto *quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), view_);
    quit->setContext(Qt::ApplicationShortcut);
    connect(quit, &QShortcut::activated, this, &MainWindow::quitRequested);

    // frameSwapped comes from the render thread; the queued connection brings
    // it to the GUI thread, where only the first one counts (several may be
    // queued before it is seen).
    connect(
        view_, &QQuickWindow::frameSwapped, this,
        [this] {
            if (std::exchange(firstFrameSeen_, true))
                return;
            disconnect(view_, &QQuickWindow::frameSwapped, this, nullptr);
            emit firstFrameSwapped();
        },
        Qt::QueuedConnection);
}

MainWindow::~MainWindow() {
    delete view_;
}

QQmlEngine *MainWindow::engine() const {
    return view_->engine();
}

void MainWindow::load(const QUrl &page) {
    view_->setSource(page);
    onStatusChanged();
}

void MainWindow::onStatusChanged() {
    const auto status = view_->status();
    if (status == QQuickView::Loading || status == QQuickView::Null)
        return;
    if (status == QQuickView::Error) {
        for (const auto &error : view_->errors())
            qCWarning(lcShell).noquote() << "root page:" << error.toString();
    }
    if (std::exchange(shownOnce_, true))
        return;
    view_->show();
    view_->requestActivate();
}

void MainWindow::showMainWindow() {
    // Each step may be refused by the window manager; the next still runs.
    view_->show();
    view_->setWindowStates(view_->windowStates() & ~Qt::WindowMinimized);
    view_->raise();
    view_->requestActivate();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit)
        quitting_ = true;
    if (watched == view_ && event->type() == QEvent::Close && !quitting_) {
        event->ignore();
        hideOrMinimize();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void MainWindow::hideOrMinimize() {
    if (trayIconPresent_) {
        // The whole application leaves the screen, not just this window.
        const auto windows = QGuiApplication::topLevelWindows();
        for (QWindow *window : windows)
            window->hide();
    } else {
        view_->showMinimized();
    }
    emit closeHandled(trayIconPresent_);
}

} // namespace plix::shell
