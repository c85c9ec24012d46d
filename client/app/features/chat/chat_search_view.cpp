/*
 * Turns the results of a ChatSearch into plain maps that a QML list can draw. The keyword and
 * requests for more go to the search; whenever it reports a change, compose() rebuilds the whole
 * list and then one changed signal covers every property. Opening a result only passes the
 * conversation and sequence to a callback.
 */
#include "app/features/chat/chat_search_view.h"

#include "core/chat/chat_search.h"
#include "core/chat/conversation_store.h"
#include "core/chat/highlight.h"
#include "core/inbox/inbox_rules.h"
#include "core/messages/message_readers.h"
#include "core/text/bidi_isolate.h"

using namespace Qt::StringLiterals;

namespace plix::app {

ChatSearchView::ChatSearchView(QString conversationId, std::unique_ptr<ChatSearch> search, Deps deps,
                               QObject *screen)
    : ScreenViewModel(screen), conversationId_(std::move(conversationId)), search_(std::move(search)),
      deps_(std::move(deps)) {
    // The list is rebuilt before the signal, because results() returns the stored list and QML
    // rereads it as soon as changed is emitted.
    connect(search_.get(), &ChatSearch::changed, this, [this] {
        compose();
        emit changed();
    });
}

ChatSearchView::~ChatSearchView() = default;

QString ChatSearchView::keyword() const { return search_->keyword(); }

void ChatSearchView::setKeyword(const QString &keyword) { search_->setKeyword(keyword); }

QString ChatSearchView::status() const {
    switch (search_->status()) {
    case ChatSearch::Status::Idle:
        return u"idle"_s;
    case ChatSearch::Status::Searching:
        return u"searching"_s;
    case ChatSearch::Status::Ready:
        return u"ready"_s;
    case ChatSearch::Status::Failed:
        return u"failed"_s;
    case ChatSearch::Status::Stopped:
        return u"stopped"_s;
    }
    return u"failed"_s;
}

bool ChatSearchView::hasMore() const { return search_->hasMore(); }
QString ChatSearchView::errorDetail() const { return search_->errorDetail(); }

void ChatSearchView::loadMore() {
    [[maybe_unused]] auto task = search_->loadMore();
}

void ChatSearchView::open(qint64 seq) {
    if (deps_.openResult)
        deps_.openResult(conversationId_, seq);
}

// Starts from an empty list each time, so nothing is kept from the previous results. The sender
// name stays empty when the participants are not in the store, the record has no sender id or no
// participant matches it.
void ChatSearchView::compose() {
    results_.clear();
    const auto *people = deps_.store->participants(conversationId_);
    for (const ImMessage &record : search_->results()) {
        QString sender;
        if (people && record.senderParticipantId) {
            for (const ImParticipantItem &p : people->items) {
                if (p.participantId == *record.senderParticipantId)
                    sender = isolateBidi(p.displayName.value_or(QString()));
            }
        }
        QVariantList segments;
        for (const TextSegment &segment : highlightSegments(messageText(record), search_->keyword()))
            segments.append(QVariantMap{{u"text"_s, segment.text}, {u"hit"_s, segment.hit}});
        const qint64 at = timestampMs(record.serverReceivedAt);
        // The sequence goes out as a double, the number type of QML's JavaScript, exact for whole
        // numbers up to 2^53. The time text is empty when the timestamp is not positive or no
        // formatter was given.
        results_.append(QVariantMap{{u"messageId"_s, record.messageId},
                                    {u"seq"_s, double(record.conversationSeq)},
                                    {u"senderName"_s, sender},
                                    {u"timeText"_s, at > 0 && deps_.formatTime ? deps_.formatTime(at) : QString()},
                                    {u"segments"_s, segments}});
    }
}

} // namespace plix::app
