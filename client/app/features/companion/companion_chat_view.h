#pragma once

#include "app/features/companion/companion_message_model.h"
#include "app/nav/screen_view_model.h"

#include <QCoro/QCoroTask>
#include <QtCore/QPointer>

#include <functional>
#include <memory>

namespace plix {
class AppActivity;
class Clock;
class CompanionStore;
class Timer;
}

namespace plix::app {

class LocaleStore;
class Router;

// The companion chat screen's view-model: its rows, its phase, sending and
// retrying, older history, and focus (shown while the window is active).
// After an accepted send the agent shows as looking until its answer
// arrives, at most 90 s.
class CompanionChatView final : public ScreenViewModel {
    Q_OBJECT
    Q_PROPERTY(QAbstractItemModel *model READ model CONSTANT)
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool looking READ looking NOTIFY changed)
    Q_PROPERTY(bool canLoadOlder READ canLoadOlder NOTIFY changed)
    Q_PROPERTY(bool retryable READ retryable NOTIFY changed)

public:
    struct Deps {
        CompanionStore *store = nullptr;
        AppActivity *activity = nullptr;
        Clock *clock = nullptr;
        LocaleStore *locale = nullptr;
        Router *router = nullptr;
        QString ownName;
        // Whether this view has the chat in focus; several views of one
        // conversation (a screen being replaced) vote, and any focused wins.
        std::function<void(const QObject *view, const QString &conversationId, bool focused)> reportFocus;
    };
    CompanionChatView(Deps deps, QObject *screen);
    ~CompanionChatView() override;

    QAbstractItemModel *model() { return &model_; }
    // "loading", "ready", "error" or "terminal" (unavailable).
    QString phase() const;
    QString title() const;
    bool looking() const { return lookingSince_ >= 0; }
    bool canLoadOlder() const;
    bool retryable() const;

    Q_INVOKABLE bool send(const QString &text);
    Q_INVOKABLE void retry(const QString &clientMessageId);
    Q_INVOKABLE void loadOlder();
    Q_INVOKABLE void setShown(bool shown);
    Q_INVOKABLE void reload();
    Q_INVOKABLE void openSettings();

    // The text that goes out: object replacement characters stripped, trimmed.
    static QString outgoingText(const QString &text);

signals:
    void changed();

private:
    QCoro::Task<> runSend(QString clientMessageId, QString text);
    void rebuild();
    void updateFocus();
    void stopLooking();

    Deps deps_;
    CompanionMessageModel model_;
    std::unique_ptr<Timer> lookingTimeout_;
    qint64 lookingSince_ = -1; // the highest sequence when the send was accepted
    int clearRevision_ = 0;
    QString conversationId_;
    bool shown_ = false;
};

} // namespace plix::app
