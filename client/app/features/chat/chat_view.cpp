#include "app/features/chat/chat_view.h"

#include "app/features/chat/timeline_model.h"
#include "core/chat/chat_timeline.h"

using namespace Qt::StringLiterals;

namespace plix::app {

ChatView::ChatView(QString conversationId, QString title, std::unique_ptr<ChatTimeline> timeline,
                   std::unique_ptr<TimelineModel> model, std::function<bool()> windowActive, QObject *screen)
    : ScreenViewModel(screen), conversationId_(std::move(conversationId)), title_(std::move(title)),
      timeline_(std::move(timeline)),
      model_(std::move(model)), windowActive_(std::move(windowActive)) {
    connect(timeline_.get(), &ChatTimeline::stateChanged, this, &ChatView::changed);
    timeline_->start();
}

ChatView::~ChatView() = default;

QObject *ChatView::model() const { return model_.get(); }

QString ChatView::phase() const {
    switch (timeline_->phase()) {
    case ChatPhase::Loading:
        return u"loading"_s;
    case ChatPhase::Ready:
        return u"ready"_s;
    case ChatPhase::Error:
        return u"error"_s;
    case ChatPhase::Terminal:
        return u"terminal"_s;
    }
    return u"error"_s;
}

bool ChatView::hasMoreOlder() const { return timeline_->hasMoreOlder(); }
bool ChatView::loadingOlder() const { return timeline_->loadingOlder(); }
bool ChatView::detached() const { return timeline_->isDetached(); }
bool ChatView::hasMoreNewer() const { return timeline_->hasMoreNewer(); }

void ChatView::setShown(bool shown) {
    if (shown_ == shown)
        return;
    shown_ = shown;
    updateReading();
    emit changed();
}

void ChatView::windowActivityChanged() { updateReading(); }

void ChatView::updateReading() {
    timeline_->setReadingEnabled(shown_ && (!windowActive_ || windowActive_()));
}

void ChatView::loadOlder() {
    [[maybe_unused]] auto task = timeline_->loadOlder();
}

void ChatView::loadNewer() {
    [[maybe_unused]] auto task = timeline_->loadNewer();
}

void ChatView::returnToLatest() {
    highlighted_.clear();
    model_->setHighlighted({});
    timeline_->returnToLatest();
    emit jumped(0);
}

void ChatView::retry() { timeline_->reload(); }

void ChatView::jumpToSeq(qint64 seq) { runJump(seq); }

QCoro::Task<> ChatView::runJump(qint64 seq) {
    const AbortSignal signal = lifetime();
    auto jump = timeline_->jumpToSeq(seq);
    const JumpResult result = co_await std::move(jump);
    if (signal.aborted() || !result.landingSeq)
        co_return;
    const int row = model_->rowOfSeq(*result.landingSeq);
    if (row < 0)
        co_return;
    highlighted_ = model_->row(row).messageId;
    model_->setHighlighted(highlighted_);
    emit jumped(model_->rowOfSeq(*result.landingSeq));
}

} // namespace plix::app
