/*
 * Arms a timer at construction and a frame connection in markReady(). Both lead to show(), where
 * shown_ lets only the first through to the signal.
 */
#include "shell/first_screen_watch.h"

#include "core/time/clock.h"

#include <QtQuick/QQuickWindow>

namespace plix::shell {

FirstScreenWatch::FirstScreenWatch(QQuickWindow &window, Clock &clock, qint64 fallbackMs, QObject *parent)
    : QObject(parent), window_(window), fallback_(clock.createTimer(this)) {
    connect(fallback_.get(), &Timer::timeout, this, &FirstScreenWatch::show);
    fallback_->start(fallbackMs);
}

FirstScreenWatch::~FirstScreenWatch() = default;

void FirstScreenWatch::markReady() {
    if (std::exchange(ready_, true) || shown_)
        return;
    // frameSwapped may come from the render thread: queued to this one.
    connect(&window_, &QQuickWindow::frameSwapped, this, &FirstScreenWatch::show, Qt::QueuedConnection);
}

void FirstScreenWatch::show() {
    // Several swaps may be queued before the first is handled; the later ones end here.
    if (std::exchange(shown_, true))
        return;
    fallback_->stop();
    disconnect(&window_, &QQuickWindow::frameSwapped, this, nullptr);
    emit shown();
}

} // namespace plix::shell
