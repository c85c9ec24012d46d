/*
 * Turns each call of ImApi into one HTTP request and reads the JSON that comes back into a typed
 * result. Most methods build a path and options, start the request and hand its task to answer()
 * with the reader for that reply, or to noAnswer() when the reply's content is not used. The
 * methods that load messages from a conversation's history also tell the optional
 * MessageReadObserver: begin() before the request starts, finish() with the records once they have
 * been read. Nothing is cached or retried here, and errors reach the caller through the returned
 * task.
 */
#include "core/im/im_api.h"

#include "core/http/http_client.h"
#include "core/im/im_readers.h"
#include "core/messages/message_schema.h"
#include "core/schema/schema.h"
#include "core/text/path_component.h"
#include "core/text/trim.h"

#include <QtCore/QJsonArray>
#include <QtCore/QSet>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Takes the task by value, so the running request lives in this coroutine's frame after the
// calling method has returned. `read` is a plain function pointer: a reader that needs more than
// the JSON value has to be wrapped in a function first, as readRecordList() does.
template<typename T>
QCoro::Task<T> answer(QCoro::Task<QJsonValue> call, T (*read)(const QJsonValue &)) {
    const QJsonValue data = co_await std::move(call);
    co_return schema::parse(data, read, "data");
}

QCoro::Task<> noAnswer(QCoro::Task<QJsonValue> call) {
    // The reply is dropped, but waiting for it still matters: a failed request throws here and so
    // reaches the caller.
    co_await std::move(call);
}

RequestOptions withBody(QJsonValue body, AbortSignal signal = {}) {
    RequestOptions options;
    options.body = std::move(body);
    options.signal = std::move(signal);
    return options;
}

RequestOptions withSignal(AbortSignal signal) {
    RequestOptions options;
    options.signal = std::move(signal);
    return options;
}

RequestOptions withQuery(QueryParams query, AbortSignal signal = {}) {
    RequestOptions options;
    options.query = std::move(query);
    options.signal = std::move(signal);
    return options;
}

// Ids, invite codes and link tokens go through here before they join a path, so that a character
// with a meaning in URLs stays part of the value instead of changing which address is called.
QString segment(const QString &id) {
    return encodePathComponent(id);
}

// `rest` is appended unencoded and must bring its own leading "/". For id "7" and rest "/hide" the
// path is "/api/im/conversations/7/hide"; without a rest it ends at the id.
QString conversationPath(const QString &id, QStringView rest = {}) {
    return u"/api/im/conversations/"_s + segment(id) + rest.toString();
}

QString groupPath(const QString &id, QStringView rest = {}) {
    return u"/api/im/groups/"_s + segment(id) + rest.toString();
}

QString messagePath(const QString &id, QStringView rest) {
    return u"/api/im/messages/"_s + segment(id) + rest.toString();
}

// An unset value becomes JSON null, which buildRequestUrl() leaves out of the URL. JSON numbers
// are doubles here, so a value is exact up to 2^53 (9007199254740992).
QJsonValue optionalNumber(const std::optional<qint64> &value) {
    return value ? QJsonValue(double(*value)) : QJsonValue();
}

// Unset gives null, hence no query entry; a string that is set but empty is still a value and is
// sent.
QJsonValue optionalString(const std::optional<QString> &value) {
    return value ? QJsonValue(*value) : QJsonValue();
}

ImMessagePageAnswer toPageAnswer(ImMessagePage page) {
    return {std::move(page.items), std::move(page.nextCursor), page.hasMore};
}

QList<ImMessage> readRecordList(const QJsonValue &value) {
    return schema::readArray(value, readImMessage);
}

class ImApiImpl final : public ImApi {
public:
    ImApiImpl(HttpClient &http, MessageReadObserver *reads) : http_(http), reads_(reads) {}

    // The three fields are always sent. EndpointRegistry::registerFor() calls this and remembers
    // the endpoint id from the answer.
    QCoro::Task<ImEndpointUpsertResponse> upsertEndpoint(ImEndpointRegistration info) override {
        const QJsonObject body{{u"clientType"_s, info.clientType},
                               {u"installId"_s, info.installId},
                               {u"deviceFingerprint"_s, info.deviceFingerprint}};
        return answer(http_.post(u"/api/im/endpoints/upsert"_s, withBody(body)), readImEndpointUpsertResponse);
    }

    QCoro::Task<CreateGroupResponse> createGroup(QJsonObject body) override {
        return answer(http_.post(u"/api/im/groups"_s, withBody(body)), readCreateGroupResponse);
    }

    QCoro::Task<QList<ImInboxItem>> listConversations() override {
        return answer(http_.get(u"/api/im/conversations"_s), readImInboxList);
    }

    // A coroutine, unlike the methods that just return answer(): it has work to do after the
    // reply. Its parameters are taken by value because references could dangle once it is
    // suspended.
    QCoro::Task<ImMessagePageAnswer> fetchMessages(QString conversationId, ImMessageFetch options) override {
        const QString path = conversationPath(conversationId, u"/messages");
        // Each bound is optional by itself. With afterSeq 41 and nothing else set, the other three
        // entries are null and only afterSeq reaches the URL.
        QueryParams query{{u"afterSeq"_s, optionalNumber(options.afterSeq)},
                          {u"beforeSeq"_s, optionalNumber(options.beforeSeq)},
                          {u"limit"_s, optionalNumber(options.limit ? std::optional<qint64>(*options.limit)
                                                                     : std::nullopt)},
                          {u"endpointId"_s, optionalString(options.endpointId)}};
        // Must come before http_.get(): a QCoro::Task starts running when it is created, so the
        // observer would otherwise hear of the read after it had begun. If the request throws,
        // `done` goes away without being called.
        const auto done = begin({conversationId});
        auto call = answer(http_.get(path, withQuery(std::move(query))), readImMessagePage);
        ImMessagePage page = co_await std::move(call);
        finish(done, page.items);
        co_return toPageAnswer(std::move(page));
    }

    QCoro::Task<ImMessageAroundAnswer> fetchMessagesAround(QString conversationId, qint64 aroundSeq,
                                                           int limit) override {
        const QString path = conversationPath(conversationId, u"/messages/around");
        const auto done = begin({conversationId});
        auto call = answer(http_.get(path, withQuery({{u"aroundSeq"_s, double(aroundSeq)}, {u"limit"_s, limit}})),
                           readImMessageAroundPage);
        ImMessageAroundPage page = co_await std::move(call);
        // Before the return, which moves `page.items` away; the observer would otherwise be given
        // an empty list.
        finish(done, page.items);
        co_return ImMessageAroundAnswer{std::move(page.items), page.hasMoreBefore, page.hasMoreAfter};
    }

    QCoro::Task<QList<ImBatchPullResult>> batchPullMessages(ImBatchPullRequest request) override {
        QJsonArray items;
        QStringList ids;
        for (const auto &item : request.items) {
            QJsonObject entry{{u"conversationId"_s, item.conversationId}};
            // A conversation without afterSeq is sent without the key, not with null or 0, so the
            // service can tell "no position" from a position.
            if (item.afterSeq)
                entry.insert(u"afterSeq"_s, double(*item.afterSeq));
            items.append(entry);
            // Collected in step with `items`, so the observer is told of every conversation asked
            // for, including those whose result turns out not to be OK.
            ids.append(item.conversationId);
        }
        QJsonObject body{{u"items"_s, items}, {u"limit"_s, request.limit}, {u"avatarScope"_s, u"global"_s}};
        // Three states: unset leaves the key out and the choice to the service, while true and
        // false are both sent.
        if (request.includeParticipants)
            body.insert(u"includeParticipants"_s, *request.includeParticipants);
        const auto done = begin(ids);
        auto call = answer(http_.post(u"/api/im/messages/batch-pull"_s, withBody(body)), readImBatchPullResults);
        QList<ImBatchPullResult> results = co_await std::move(call);
        QList<ImMessage> records;
        for (const auto &result : results) {
            // Only OK results feed the observer, joined into one list across conversations. The
            // caller still gets every result and has to look at each status itself.
            if (result.status == u"OK"_s)
                records.append(result.items);
        }
        finish(done, records);
        co_return results;
    }

    QCoro::Task<QList<ImMediaItem>> fetchMessageMedia(QString conversationId, QStringList messageIds) override {
        // Keeps the first of each id, in order: a, b, a becomes a, b. An empty list is still sent
        // as a request.
        messageIds.removeDuplicates();
        return answer(http_.post(conversationPath(conversationId, u"/messages/media"),
                                 withBody(QJsonObject{{u"messageIds"_s, QJsonArray::fromStringList(messageIds)}})),
                      readImMessageMediaItems);
    }

    QCoro::Task<ImMessagePageAnswer> searchMessages(QString conversationId, QString keyword,
                                                    std::optional<qint64> beforeSeq,
                                                    std::optional<int> limit) override {
        // Unlike the optional numbers, the keyword goes out just as the caller gave it, without
        // trimming or a check for empty text.
        QueryParams query{{u"keyword"_s, keyword},
                          {u"beforeSeq"_s, optionalNumber(beforeSeq)},
                          {u"limit"_s, limit ? QJsonValue(*limit) : QJsonValue()}};
        // No begin() or finish() here: messages found by a search are not reported to the
        // observer, though the page is read and returned in the same form as in fetchMessages().
        auto call = answer(http_.get(conversationPath(conversationId, u"/messages/search"), withQuery(query)),
                           readImMessagePage);
        co_return toPageAnswer(co_await std::move(call));
    }

    // All five kinds go to the same address through send(), so the body alone tells the service
    // what is sent. A wrong body is not caught by picking the wrong method.
    QCoro::Task<ImMessage> sendTextMessage(QJsonObject body) override { return send(std::move(body)); }
    QCoro::Task<ImMessage> sendImageMessage(QJsonObject body) override { return send(std::move(body)); }
    QCoro::Task<ImMessage> sendVideoMessage(QJsonObject body) override { return send(std::move(body)); }
    QCoro::Task<ImMessage> sendVoiceMessage(QJsonObject body) override { return send(std::move(body)); }
    QCoro::Task<ImMessage> sendStickerMessage(QJsonObject body) override { return send(std::move(body)); }

    QCoro::Task<QList<ImMessage>> sendBatchMessages(QJsonObject body) override {
        // One request for the whole batch, answered by an array of messages. Its address differs
        // from that of send(), so a change to one does not reach the other.
        return answer(http_.post(u"/api/im/messages/sendBatch"_s, withBody(body)), readRecordList);
    }

    QCoro::Task<QString> transcribeVoiceMessage(QString messageId) override {
        // Sent without a body: the message id in the path is all the request carries.
        return answer(http_.post(messagePath(messageId, u"/transcribe")), readVoiceTranscript);
    }

    QCoro::Task<ImReactionCatalog> listReactionTypes() override {
        return answer(http_.get(u"/api/im/reaction-types"_s), readImReactionCatalog);
    }

    QCoro::Task<ImReactionChange> changeMessageReaction(QString messageId, QString reactionTypeId,
                                                        bool add) override {
        // Adding and removing differ only in the last part of the path; with `add` false it ends
        // in "/reactions/remove". The body and the reader are the same for both.
        return answer(http_.post(messagePath(messageId, add ? u"/reactions/add" : u"/reactions/remove"),
                                 withBody(QJsonObject{{u"reactionTypeId"_s, reactionTypeId}})),
                      readImReactionChange);
    }

    QCoro::Task<ImMessage> recallMessage(QString messageId, QString operatorEndpointId) override {
        // The answer is the message in its state after the recall, read like any other message, so
        // a caller can put it in place of the one it holds.
        return answer(http_.post(messagePath(messageId, u"/recall"),
                                 withBody(QJsonObject{{u"operatorEndpointId"_s, operatorEndpointId}})),
                      readImMessage);
    }

    QCoro::Task<QStringList> deleteMessagesForMe(QString conversationId, QStringList messageIds,
                                                 QString operatorEndpointId) override {
        const QJsonObject body{{u"conversationId"_s, conversationId},
                               {u"messageIds"_s, QJsonArray::fromStringList(messageIds)},
                               {u"operatorEndpointId"_s, operatorEndpointId}};
        // Returns the ids the service names in its answer, which need not be the ones asked for.
        // The ids are sent as given, without the removal of duplicates done in
        // fetchMessageMedia().
        return answer(http_.post(u"/api/im/messages/delete-for-me"_s, withBody(body)), readDeletedMessageIds);
    }

    QCoro::Task<qint64> clearConversationForMe(QString conversationId, QString operatorEndpointId) override {
        return answer(http_.post(conversationPath(conversationId, u"/clear-for-me"),
                                 withBody(QJsonObject{{u"operatorEndpointId"_s, operatorEndpointId}})),
                      readClearedBeforeSeq);
    }

    QCoro::Task<> hideConversation(QString conversationId, AbortSignal signal) override {
        // The caller's signal travels with the request, so the caller can abort it; methods
        // without a signal parameter offer no such way out.
        return noAnswer(http_.post(conversationPath(conversationId, u"/hide"), withSignal(std::move(signal))));
    }

    QCoro::Task<> unhideConversation(QString conversationId, AbortSignal signal) override {
        return noAnswer(http_.post(conversationPath(conversationId, u"/unhide"), withSignal(std::move(signal))));
    }

    QCoro::Task<ConversationNotificationSettingsResponse>
    getConversationNotificationSettings(QString conversationId) override {
        return answer(http_.get(conversationPath(conversationId, u"/notification-settings")),
                      readConversationNotificationSettingsResponse);
    }

    QCoro::Task<ConversationNotificationSettingsResponse>
    updateConversationNotificationSettings(QString conversationId, QString level, qint64 expectedVersion,
                                           AbortSignal signal) override {
        // The version is sent as a JSON number, with the same 2^53 limit as the sequence numbers.
        // The answer has the form of the getter's, so the caller can take the new settings from it
        // without reading again.
        const QJsonObject body{{u"level"_s, level}, {u"expectedVersion"_s, double(expectedVersion)}};
        return answer(http_.put(conversationPath(conversationId, u"/notification-settings"),
                                withBody(body, std::move(signal))),
                      readConversationNotificationSettingsResponse);
    }

    QCoro::Task<GroupReplyIntensity> getGroupReplyIntensity(QString groupId) override {
        return answer(http_.get(groupPath(groupId, u"/reply-intensity")), readGroupReplyIntensity);
    }

    QCoro::Task<GroupReplyIntensity> updateGroupReplyIntensity(QString groupId,
                                                               GroupReplyIntensity intensity) override {
        const QJsonObject body{{u"intensity"_s, QString(groupReplyIntensityName(intensity))}};
        // Returns the intensity the service reports, not the argument, so a caller should show the
        // result rather than what it asked for.
        return answer(http_.put(groupPath(groupId, u"/reply-intensity"), withBody(body)), readGroupReplyIntensity);
    }

    QCoro::Task<> markRead(QString conversationId, ImMarkRead mark, AbortSignal signal) override {
        QJsonObject body{{u"participantId"_s, mark.participantId}, {u"readSeq"_s, double(mark.readSeq)}};
        // Left out when unset, instead of being sent as null as a query value would be: nothing
        // here strips nulls from a body.
        if (mark.endpointId)
            body.insert(u"endpointId"_s, *mark.endpointId);
        return noAnswer(http_.post(conversationPath(conversationId, u"/read"), withBody(body, std::move(signal))));
    }

    QCoro::Task<ImParticipantList> listParticipants(QString conversationId, AbortSignal signal) override {
        // avatarScope is fixed to "global", as in batchPullMessages(); keep the two alike if it
        // changes, or the same person's avatar may be asked for in two ways.
        return answer(http_.get(conversationPath(conversationId, u"/participants"),
                                withQuery({{u"avatarScope"_s, u"global"_s}}, std::move(signal))),
                      readImParticipantList);
    }

    QCoro::Task<InviteLink> getOrCreateInviteLink(QString groupId) override {
        // A POST although it may only fetch a link, since the call can also create one.
        return answer(http_.post(groupPath(groupId, u"/invite-link")), readInviteLink);
    }

    QCoro::Task<InvitePreview> getInvitePreview(QString code) override {
        return answer(http_.get(u"/api/im/invites/"_s + segment(code)), readInvitePreview);
    }

    QCoro::Task<InviteJoinResult> joinByInvite(QString code, std::optional<QString> nickname) override {
        RequestOptions options;
        const QString trimmed = nickname ? trim(*nickname) : QString();
        // A nickname of spaces counts as none and the request goes out without a body: "  Ann " is
        // sent as "Ann", "   " not at all.
        if (!trimmed.isEmpty())
            options.body = QJsonObject{{u"nickname"_s, trimmed}};
        return answer(http_.post(u"/api/im/invites/"_s + segment(code) + u"/join"_s, std::move(options)),
                      readInviteJoinResult);
    }

    QCoro::Task<QString> renameMyDisplayName(QString groupId, QString nickname) override {
        return answer(http_.post(groupPath(groupId, u"/my-display-name"),
                                 withBody(QJsonObject{{u"nickname"_s, nickname}})),
                      readDisplayNameAnswer);
    }

    QCoro::Task<QString> updateGroup(QString groupId, QJsonObject body) override {
        // The only use of groupPath() without a rest: the PATCH goes to the group itself. Whatever
        // fields `body` changes, just the display name is read from the answer.
        return answer(http_.patch(groupPath(groupId), withBody(body)), readDisplayNameAnswer);
    }

    QCoro::Task<LinkPreview> getLinkPreview(QString token) override {
        return answer(http_.get(u"/api/im/links/"_s + segment(token)), readLinkPreviewAnswer);
    }

    QCoro::Task<InviteJoinResult> claimByLink(QString token, QString nickname) override {
        // Here the nickname is required and sent as given; the trimming in joinByInvite() does not
        // apply. The answer has the same form as for an invite, so both ways of joining can be
        // handled alike.
        return answer(http_.post(u"/api/im/links/"_s + segment(token) + u"/claim"_s,
                                 withBody(QJsonObject{{u"nickname"_s, nickname}})),
                      readInviteJoinResult);
    }

    QCoro::Task<QList<PendingLink>> listPendingLinks(QString groupId) override {
        return answer(http_.get(groupPath(groupId, u"/pending-links")), readPendingLinkList);
    }

    QCoro::Task<bool> checkLink(QString url, std::optional<QString> messageId) override {
        QJsonObject body{{u"url"_s, url}};
        if (messageId)
            body.insert(u"messageId"_s, *messageId);
        // False is an answer of the service, while a failed request throws. The caller has to
        // decide what an error means for the link.
        return answer(http_.post(u"/api/im/link-check"_s, withBody(body)), readLinkCheckAllow);
    }

    QCoro::Task<QList<MemeCatalogGroup>> listDefaultMemes() override {
        return answer(http_.get(u"/api/meme/default"_s), readMemeCatalog);
    }

    QCoro::Task<QList<MemeCatalogGroup>> listAllMemes() override {
        return answer(http_.get(u"/api/meme/catalog"_s), readMemeCatalog);
    }

    QCoro::Task<UploadSessionResponse> createCustomMemeUploadSession(QJsonObject body) override {
        return answer(http_.post(u"/api/meme/custom/upload-session"_s, withBody(body)), readUploadSessionResponse);
    }

    QCoro::Task<MemeCatalogItem> completeCustomMemeUpload(QString sessionId) override {
        // The session is named by its id in the body, and the finished catalogue item comes back,
        // so the list need not be loaded again to show it.
        return answer(http_.post(u"/api/meme/custom/complete"_s, withBody(QJsonObject{{u"sessionId"_s, sessionId}})),
                      readCustomMemeCatalogItem);
    }

    QCoro::Task<> deleteCustomMeme(QString memeId) override {
        return noAnswer(http_.post(u"/api/meme/custom/"_s + segment(memeId) + u"/delete"_s));
    }

    QCoro::Task<> moveCustomMemeToFront(QString memeId) override {
        return noAnswer(http_.post(u"/api/meme/custom/"_s + segment(memeId) + u"/move-to-front"_s));
    }

    QCoro::Task<MemeCatalogItem> cloneCustomMeme(qint64 sourceMemeId) override {
        // The source id is a number in the body, whereas the delete and move calls take a string
        // id as part of the path.
        return answer(http_.post(u"/api/meme/custom/clone"_s,
                                 withBody(QJsonObject{{u"sourceMemeId"_s, double(sourceMemeId)}})),
                      readCustomMemeCatalogItem);
    }

private:
    QCoro::Task<ImMessage> send(QJsonObject body) {
        return answer(http_.post(u"/api/im/messages/send"_s, withBody(body)), readImMessage);
    }

    MessageReadObserver::Completion begin(const QStringList &conversationIds) {
        // Without an observer this gives an empty Completion, so the reading methods need no check
        // of their own.
        return reads_ ? reads_->beginRead(conversationIds) : MessageReadObserver::Completion();
    }

    // Static, so the methods that read messages touch no member after their request returns. Using
    // one there would require this object to outlive the task.
    static void finish(const MessageReadObserver::Completion &done, const QList<ImMessage> &records) {
        if (done)
            done(records);
    }

    // Held by reference, and `reads_` as a plain pointer: neither is owned, so both must outlive
    // this object, and only `reads_` may be null.
    HttpClient &http_;
    MessageReadObserver *reads_;
};

} // namespace

std::unique_ptr<ImApi> createImApi(HttpClient &http, MessageReadObserver *reads) {
    return std::make_unique<ImApiImpl>(http, reads);
}

} // namespace plix
