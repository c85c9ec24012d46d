/*
 * Keeps unsent texts in a hash by conversation id, and two single-slot requests that can be taken
 * once. A changed draft emits draftChanged; storing a request emits requestsChanged, but taking
 * one is silent. userChanged empties all three.
 */
#include "core/sending/chat_drafts.h"

#include <QtCore/QRegularExpression>

using namespace Qt::StringLiterals;

namespace plix {

void ChatDrafts::setDraft(const QString &conversationId, const QString &text) {
    const bool blank = text.trimmed().isEmpty();
    // Storing the same text again, or a blank one where no draft exists, emits nothing.
    if (blank ? !drafts_.contains(conversationId) : drafts_.value(conversationId) == text)
        return;
    if (blank)
        drafts_.remove(conversationId);
    else
        drafts_.insert(conversationId, text);
    emit draftChanged(conversationId);
}

QString ChatDrafts::previewOf(const QString &draft) {
    static const QRegularExpression breaks(u"[\\r\\n\\x{2028}\\x{2029}]+"_s);
    return QString(draft).replace(breaks, u" "_s).trimmed();
}

void ChatDrafts::requestSend(const QString &conversationId, const QString &text) {
    send_ = Request{conversationId, text};
    emit requestsChanged();
}

void ChatDrafts::requestPrefill(const QString &conversationId, const QString &text) {
    prefill_ = Request{conversationId, text};
    emit requestsChanged();
}

std::optional<QString> ChatDrafts::take(std::optional<Request> &slot, const QString &conversationId) {
    // A request for another conversation is left in its slot.
    if (!slot || slot->conversationId != conversationId)
        return std::nullopt;
    QString text = slot->text;
    slot.reset();
    return text;
}

std::optional<QString> ChatDrafts::takeSendRequest(const QString &conversationId) {
    return take(send_, conversationId);
}

std::optional<QString> ChatDrafts::takePrefillRequest(const QString &conversationId) {
    return take(prefill_, conversationId);
}

void ChatDrafts::userChanged() {
    // The ids are copied first, so that the signals go out after clearing and a listener reading
    // draft() gets an empty text.
    const QStringList had = drafts_.keys();
    drafts_.clear();
    send_.reset();
    prefill_.reset();
    for (const QString &id : had)
        emit draftChanged(id);
    emit requestsChanged();
}

} // namespace plix
