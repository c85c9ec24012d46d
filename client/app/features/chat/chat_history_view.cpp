/*
 * Backs a read-only screen of the messages around one target. Load calls go to the ChatHistory;
 * each change it reports refreshes the row model first and is then passed on as changed, on which
 * the screen rereads the status and the paging flags.
 */
#include "app/features/chat/chat_history_view.h"

#include "app/features/chat/timeline_model.h"
#include "core/chat/chat_history.h"

using namespace Qt::StringLiterals;

namespace plix::app {

ChatHistoryView::ChatHistoryView(std::unique_ptr<ChatHistory> history, std::unique_ptr<TimelineModel> model,
                                 QObject *screen)
    : ScreenViewModel(screen), history_(std::move(history)), model_(std::move(model)) {
    connect(history_.get(), &ChatHistory::changed, this, [this] {
        model_->refresh();
        emit changed();
    });
}

// Defined here because the header only forward-declares the two owned types. model_ is declared
// after history_ and so destroyed first, as the model reads the history's window.
ChatHistoryView::~ChatHistoryView() = default;

QObject *ChatHistoryView::model() const { return model_.get(); }

QString ChatHistoryView::status() const {
    switch (history_->status()) {
    case ChatHistory::Status::Loading:
        return u"loading"_s;
    case ChatHistory::Status::Ready:
        return u"ready"_s;
    case ChatHistory::Status::Failed:
        return u"failed"_s;
    case ChatHistory::Status::Gone:
        return u"gone"_s;
    }
    return u"failed"_s;
}

bool ChatHistoryView::targetMissing() const { return history_->targetMissing(); }
bool ChatHistoryView::hasMoreBefore() const { return history_->hasMoreBefore(); }
bool ChatHistoryView::hasMoreAfter() const { return history_->hasMoreAfter(); }

void ChatHistoryView::load() {
    // The task is not awaited; what it brings is seen when the history emits changed.
    [[maybe_unused]] auto task = history_->load();
}

void ChatHistoryView::loadOlder() {
    [[maybe_unused]] auto task = history_->loadOlder();
}

void ChatHistoryView::loadNewer() {
    [[maybe_unused]] auto task = history_->loadNewer();
}

int ChatHistoryView::targetRow() const { return model_->rowOfSeq(history_->seq()); }

} // namespace plix::app
