#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

namespace plix {

// What the composer holds per conversation while the user is away from it,
// and the texts other screens hand to a conversation: a send request (sent as
// if typed when its chat screen gets focus) and a prefill (put into the
// composer only). One request of each kind is kept, the latest. Everything is
// in memory and goes when the signed-in user changes.
class ChatDrafts final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A blank text removes the draft.
    void setDraft(const QString &conversationId, const QString &text);
    QString draft(const QString &conversationId) const { return drafts_.value(conversationId); }
    // The list's preview of a draft: one line, line breaks as blanks.
    static QString previewOf(const QString &draft);

    void requestSend(const QString &conversationId, const QString &text);
    void requestPrefill(const QString &conversationId, const QString &text);
    // The request for this conversation, taken (nullopt when there is none).
    std::optional<QString> takeSendRequest(const QString &conversationId);
    std::optional<QString> takePrefillRequest(const QString &conversationId);

    void userChanged();

signals:
    void draftChanged(const QString &conversationId);
    void requestsChanged();

private:
    struct Request {
        QString conversationId;
        QString text;
    };
    static std::optional<QString> take(std::optional<Request> &slot, const QString &conversationId);

    QHash<QString, QString> drafts_;
    std::optional<Request> send_;
    std::optional<Request> prefill_;
};

} // namespace plix
