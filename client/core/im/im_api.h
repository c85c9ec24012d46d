/*
 * Declares the abstract interface through which the client talks to the IM service, with the small
 * records that go in and out of it. A caller gets an ImApi from createImApi, which ties it to an
 * HttpClient and, if wanted, to a MessageReadObserver. Each ImApi call hands back a QCoro task,
 * and the result or the exception reaches the caller when that task is awaited. An observer takes
 * part in two steps: it is told the conversation ids first, and the function it returned is later
 * given the records.
 */
#pragma once

#include "core/async/abort_signal.h"
#include "core/im/im_records.h"

#include <QCoro/QCoroTask>
#include <QtCore/QJsonObject>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace plix {

// A forward declaration is enough, since createImApi takes the client by reference.
class HttpClient;

// Watches message reads (the card synchroniser sees card messages this way):
// beginRead is called before each read, and the completion it returns gets the
// records of a successful one.
class MessageReadObserver {
public:
    virtual ~MessageReadObserver() = default;
    using Completion = std::function<void(const QList<ImMessage> &records)>;
    // The id list is only lent for the length of this call, so an implementation that needs the
    // ids later must keep its own copy, for instance inside the returned function. ImMessagesApi
    // tests that function before calling it, so an empty one is accepted there.
    virtual Completion beginRead(const QStringList &conversationIds) = 0;
};

struct ImMessagePageAnswer {
    QList<ImMessage> items;
    std::optional<QString> nextCursor;
    // Unset is a third state beside true and false. A bare test of this optional asks whether it
    // is set, so a page with hasMore = false would still pass it; look at the inner value as well.
    std::optional<bool> hasMore;
};

// Unlike a page, a window reports each direction with a plain flag, which stays false until it is
// set.
struct ImMessageAroundAnswer {
    QList<ImMessage> items;
    bool hasMoreBefore = false;
    bool hasMoreAfter = false;
};

struct ImMarkRead {
    QString participantId;
    std::optional<QString> endpointId;
    // A mark built without setting this carries 0.
    qint64 readSeq = 0;
};

// The IM endpoints, one typed call each. Every answer is read by its schema
// before it is returned; one that does not read throws ValidationError. Ids in
// paths are percent-encoded as one segment. Calls with a `signal` stop when it
// aborts.
class ImApi {
public:
    // createImApi returns a unique_ptr to this base, so destroying an implementation through it
    // needs the virtual destructor.
    virtual ~ImApi() = default;

    // Parameters in this interface are passed by value. A coroutine copies them into its frame,
    // whereas a reference could dangle once the call has suspended and the caller's temporaries
    // are gone.
    virtual QCoro::Task<ImEndpointUpsertResponse> upsertEndpoint(ImEndpointRegistration info) = 0;
    virtual QCoro::Task<CreateGroupResponse> createGroup(QJsonObject body) = 0;
    virtual QCoro::Task<QList<ImInboxItem>> listConversations() = 0;

    virtual QCoro::Task<ImMessagePageAnswer> fetchMessages(QString conversationId, ImMessageFetch options) = 0;
    virtual QCoro::Task<ImMessageAroundAnswer> fetchMessagesAround(QString conversationId, qint64 aroundSeq,
                                                                   int limit) = 0;
    virtual QCoro::Task<QList<ImBatchPullResult>> batchPullMessages(ImBatchPullRequest request) = 0;
    virtual QCoro::Task<QList<ImMediaItem>> fetchMessageMedia(QString conversationId, QStringList messageIds) = 0;
    // An unset beforeSeq or limit is not the same as 0: ImMessagesApi turns the first into a JSON
    // null and the second into a number.
    virtual QCoro::Task<ImMessagePageAnswer> searchMessages(QString conversationId, QString keyword,
                                                            std::optional<qint64> beforeSeq,
                                                            std::optional<int> limit) = 0;

    // Bodies are built by the sending flow; each answers one record.
    virtual QCoro::Task<ImMessage> sendTextMessage(QJsonObject body) = 0;
    virtual QCoro::Task<ImMessage> sendImageMessage(QJsonObject body) = 0;
    virtual QCoro::Task<ImMessage> sendVideoMessage(QJsonObject body) = 0;
    virtual QCoro::Task<ImMessage> sendVoiceMessage(QJsonObject body) = 0;
    virtual QCoro::Task<ImMessage> sendStickerMessage(QJsonObject body) = 0;
    virtual QCoro::Task<QList<ImMessage>> sendBatchMessages(QJsonObject body) = 0;

    virtual QCoro::Task<QString> transcribeVoiceMessage(QString messageId) = 0;
    virtual QCoro::Task<ImReactionCatalog> listReactionTypes() = 0;
    virtual QCoro::Task<ImReactionChange> changeMessageReaction(QString messageId, QString reactionTypeId,
                                                                bool add) = 0;
    virtual QCoro::Task<ImMessage> recallMessage(QString messageId, QString operatorEndpointId) = 0;
    // The returned ids are read from the answer, not copied from messageIds, so go by them when
    // updating local state.
    virtual QCoro::Task<QStringList> deleteMessagesForMe(QString conversationId, QStringList messageIds,
                                                         QString operatorEndpointId) = 0;
    virtual QCoro::Task<qint64> clearConversationForMe(QString conversationId, QString operatorEndpointId) = 0;
    // Default arguments of virtual functions come from the static type of the call, so this
    // default applies to calls made through ImApi whatever an override declares.
    virtual QCoro::Task<> hideConversation(QString conversationId, AbortSignal signal = {}) = 0;
    virtual QCoro::Task<> unhideConversation(QString conversationId, AbortSignal signal = {}) = 0;

    virtual QCoro::Task<ConversationNotificationSettingsResponse>
    getConversationNotificationSettings(QString conversationId) = 0;
    virtual QCoro::Task<ConversationNotificationSettingsResponse>
    updateConversationNotificationSettings(QString conversationId, QString level, qint64 expectedVersion,
                                           AbortSignal signal = {}) = 0;
    virtual QCoro::Task<GroupReplyIntensity> getGroupReplyIntensity(QString groupId) = 0;
    virtual QCoro::Task<GroupReplyIntensity> updateGroupReplyIntensity(QString groupId,
                                                                       GroupReplyIntensity intensity) = 0;
    virtual QCoro::Task<> markRead(QString conversationId, ImMarkRead mark, AbortSignal signal = {}) = 0;
    virtual QCoro::Task<ImParticipantList> listParticipants(QString conversationId, AbortSignal signal = {}) = 0;

    virtual QCoro::Task<InviteLink> getOrCreateInviteLink(QString groupId) = 0;
    virtual QCoro::Task<InvitePreview> getInvitePreview(QString code) = 0;
    virtual QCoro::Task<InviteJoinResult> joinByInvite(QString code, std::optional<QString> nickname) = 0;
    virtual QCoro::Task<QString> renameMyDisplayName(QString groupId, QString nickname) = 0;
    virtual QCoro::Task<QString> updateGroup(QString groupId, QJsonObject body) = 0;
    virtual QCoro::Task<LinkPreview> getLinkPreview(QString token) = 0;
    virtual QCoro::Task<InviteJoinResult> claimByLink(QString token, QString nickname) = 0;
    virtual QCoro::Task<QList<PendingLink>> listPendingLinks(QString groupId) = 0;
    virtual QCoro::Task<bool> checkLink(QString url, std::optional<QString> messageId) = 0;

    virtual QCoro::Task<QList<MemeCatalogGroup>> listDefaultMemes() = 0;
    virtual QCoro::Task<QList<MemeCatalogGroup>> listAllMemes() = 0;
    virtual QCoro::Task<UploadSessionResponse> createCustomMemeUploadSession(QJsonObject body) = 0;
    virtual QCoro::Task<MemeCatalogItem> completeCustomMemeUpload(QString sessionId) = 0;
    virtual QCoro::Task<> deleteCustomMeme(QString memeId) = 0;
    virtual QCoro::Task<> moveCustomMemeToFront(QString memeId) = 0;
    virtual QCoro::Task<MemeCatalogItem> cloneCustomMeme(qint64 sourceMemeId) = 0;
};

// `http` (and `reads`, when given) must outlive the API's calls.
std::unique_ptr<ImApi> createImApi(HttpClient &http, MessageReadObserver *reads = nullptr);

} // namespace plix
