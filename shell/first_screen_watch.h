#pragma once

#include <QtCore/QObject>

#include <memory>

class QQuickWindow;

namespace plix {
class Clock;
class Timer;
} // namespace plix

namespace plix::shell {

// Tells when the client's first screen has been drawn: at the first frame
// swapped after markReady(), or once `fallbackMs` have passed if none is
// (a window that is never exposed draws nothing). Work that would hold up
// that screen waits for shown(), emitted once.
class FirstScreenWatch final : public QObject {
    Q_OBJECT
public:
    FirstScreenWatch(QQuickWindow &window, Clock &clock, qint64 fallbackMs, QObject *parent = nullptr);
    ~FirstScreenWatch() override;

    // The first screen is built: the next frame draws it.
    void markReady();

signals:
    void shown();

private:
    void show();

    QQuickWindow &window_;
    std::unique_ptr<Timer> fallback_;
    bool ready_ = false;
    bool shown_ = false;
};

} // namespace plix::shell
