#pragma once

// The chat history screen: the read-only window around one message, with the
// target highlighted, older and newer pages, and what to say when the target
// is gone or the history can no longer be shown.

#include "app/nav/screen_view_model.h"

#include <memory>

namespace plix {
class ChatHistory;
}

namespace plix::app {

class TimelineModel;

class ChatHistoryView final : public ScreenViewModel {
    Q_OBJECT
    Q_PROPERTY(QObject *model READ model CONSTANT)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool targetMissing READ targetMissing NOTIFY changed)
    Q_PROPERTY(bool hasMoreBefore READ hasMoreBefore NOTIFY changed)
    Q_PROPERTY(bool hasMoreAfter READ hasMoreAfter NOTIFY changed)
public:
    // The model reads `history`'s window.
    ChatHistoryView(std::unique_ptr<ChatHistory> history, std::unique_ptr<TimelineModel> model,
                    QObject *screen = nullptr);
    ~ChatHistoryView() override;

    QObject *model() const;
    QString status() const;
    bool targetMissing() const;
    bool hasMoreBefore() const;
    bool hasMoreAfter() const;

    Q_INVOKABLE void load();
    Q_INVOKABLE void loadOlder();
    Q_INVOKABLE void loadNewer();
    // The row of the target message, -1 when it is not shown.
    Q_INVOKABLE int targetRow() const;

signals:
    void changed();

private:
    std::unique_ptr<ChatHistory> history_;
    std::unique_ptr<TimelineModel> model_;
};

} // namespace plix::app
