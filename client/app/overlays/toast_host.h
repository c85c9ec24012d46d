#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <memory>
#include <vector>

namespace plix {
class Clock;
class Timer;
}

namespace plix::app {

// Short messages over every screen. Each stays for a few seconds; at most
// three show at once, the oldest leaving first.
class ToastHost : public QObject {
    Q_OBJECT
    // [{id, text, kind}] oldest first; text is plain text.
    Q_PROPERTY(QVariantList toasts READ toasts NOTIFY changed)

public:
    static constexpr qint64 kShowMs = 3000;
    static constexpr int kMaxShown = 3;

    explicit ToastHost(Clock &clock, QObject *parent = nullptr);
    ~ToastHost() override;

    // kind: "info", "success" or "error".
    Q_INVOKABLE void show(const QString &text, const QString &kind = QStringLiteral("info"));
    Q_INVOKABLE void dismiss(int id);
    QVariantList toasts() const;

signals:
    void changed();

private:
    struct Toast {
        int id;
        QString text;
        QString kind;
        std::unique_ptr<Timer> timer;
    };
    Clock &clock_;
    std::vector<Toast> toasts_;
    int nextId_ = 1;
};

} // namespace plix::app
