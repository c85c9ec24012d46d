#pragma once

#include "app/root/feature.h"

#include <QtCore/QObject>

#include <functional>
#include <memory>

namespace plix {
class ChatDrafts;
class MessageActions;
class MessageSender;
class RecalledDrafts;
class SendStack;
class StickerSender;
struct ImMessage;
}

namespace plix::app {

class AttachmentsFeature;
class AuthStore;
class ComposeCenter;
class InboxFeature;
struct AppServices;

// Sending for the signed-in account: the send path (whose unaccepted messages
// survive a restart and leave again when the line comes back), unsend and
// delete for me, the re-edit drafts, the composer's drafts and hand-over
// requests, and `ComposeCenter` for the screens. Waiting texts leave when the
// window hides; a change of user drops the old account's sends from view.
class ComposeFeature final : public QObject, public Feature {
    Q_OBJECT
public:
    // The inbox's island list answers the island's send check; voice
    // messages are uploaded through the attachments.
    ComposeFeature(AppServices &services, AuthStore &auth, InboxFeature &inbox, AttachmentsFeature &attachments);
    ~ComposeFeature() override;

    void mount() override;

    MessageSender &sender() const;
    MessageActions &actions() const;
    RecalledDrafts &recalledDrafts() const;
    ChatDrafts &drafts() const;
    ComposeCenter &center() const;
    // For the sticker panel's choices.
    StickerSender &stickerSender() const;
    // The conversation cache takes the records the service accepted.
    void onAccepted(std::function<void(const QString &conversationId, const QList<ImMessage> &records)> handler);

private:
    void followAuth();

    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace plix::app
