/*
 * Maps group, invite and link operations onto HTTP requests, each finished by im::answer with the
 * reader for its result. Paths below a group come from im::groupPath, while invite codes and link
 * tokens have their own prefixes and are encoded with im::segment. Bodies are either passed in
 * ready-made or built by a write function from typed arguments. No result is kept here, so every
 * call goes to the client again.
 */
#include "core/im/im_groups_api.h"

#include "core/im/im_call.h"
#include "core/im/im_readers.h"

using namespace Qt::StringLiterals;

namespace plix {

QCoro::Task<CreateGroupResponse> ImGroupsApi::createGroup(QJsonObject body, AbortSignal signal) {
    return im::answer(http_.post(u"/api/im/groups"_s, im::options(std::move(signal), std::move(body))),
                      readCreateGroupResponse);
}

QCoro::Task<GroupReplyIntensity> ImGroupsApi::getGroupReplyIntensity(QString groupId, AbortSignal signal) {
    return im::answer(http_.get(im::groupPath(groupId, u"/reply-intensity"), im::options(std::move(signal))),
                      readGroupReplyIntensity);
}

QCoro::Task<GroupReplyIntensity> ImGroupsApi::updateGroupReplyIntensity(QString groupId,
                                                                        GroupReplyIntensity intensity,
                                                                        AbortSignal signal) {
    return im::answer(http_.put(im::groupPath(groupId, u"/reply-intensity"),
                                im::options(std::move(signal), writeReplyIntensity(intensity))),
                      readGroupReplyIntensity);
}

QCoro::Task<QString> ImGroupsApi::renameMyDisplayName(QString groupId, QString nickname, AbortSignal signal) {
    return im::answer(http_.post(im::groupPath(groupId, u"/my-display-name"),
                                 im::options(std::move(signal), writeNickname(nickname))),
                      readDisplayNameAnswer);
}

// groupPath gets no rest here, so the request goes to the group itself: id "g1" gives
// /api/im/groups/g1. The answer is read as a display name, as in renameMyDisplayName, whatever
// fields the body changes.
QCoro::Task<QString> ImGroupsApi::updateGroup(QString groupId, QJsonObject body, AbortSignal signal) {
    return im::answer(http_.patch(im::groupPath(groupId), im::options(std::move(signal), std::move(body))),
                      readDisplayNameAnswer);
}

// A POST with no body: im::options is given only the signal, which leaves the body unset.
QCoro::Task<InviteLink> ImGroupsApi::getOrCreateInviteLink(QString groupId, AbortSignal signal) {
    return im::answer(http_.post(im::groupPath(groupId, u"/invite-link"), im::options(std::move(signal))),
                      readInviteLink);
}

// The code must pass through im::segment, since a slash inside it would otherwise split the path
// and address another resource.
QCoro::Task<InvitePreview> ImGroupsApi::getInvitePreview(QString code, AbortSignal signal) {
    return im::answer(http_.get(u"/api/im/invites/"_s + im::segment(code), im::options(std::move(signal))),
                      readInvitePreview);
}

QCoro::Task<InviteJoinResult> ImGroupsApi::joinByInvite(QString code, std::optional<QString> nickname,
                                                        AbortSignal signal) {
    // The body stays unset when writeInviteJoin returns nothing, so the request then goes out with
    // no body at all, which differs from sending an empty JSON object.
    std::optional<QJsonValue> body;
    if (const std::optional<QJsonObject> join = writeInviteJoin(nickname))
        body = *join;
    return im::answer(http_.post(u"/api/im/invites/"_s + im::segment(code) + u"/join"_s,
                                 im::options(std::move(signal), std::move(body))),
                      readInviteJoinResult);
}

QCoro::Task<LinkPreview> ImGroupsApi::getLinkPreview(QString token, AbortSignal signal) {
    return im::answer(http_.get(u"/api/im/links/"_s + im::segment(token), im::options(std::move(signal))),
                      readLinkPreviewAnswer);
}

// Sends the body that renameMyDisplayName sends and reads the result that joinByInvite reads, so a
// change to writeNickname or readInviteJoinResult affects those calls too.
QCoro::Task<InviteJoinResult> ImGroupsApi::claimByLink(QString token, QString nickname, AbortSignal signal) {
    return im::answer(http_.post(u"/api/im/links/"_s + im::segment(token) + u"/claim"_s,
                                 im::options(std::move(signal), writeNickname(nickname))),
                      readInviteJoinResult);
}

QCoro::Task<QList<PendingLink>> ImGroupsApi::listPendingLinks(QString groupId, AbortSignal signal) {
    return im::answer(http_.get(im::groupPath(groupId, u"/pending-links"), im::options(std::move(signal))),
                      readPendingLinkList);
}

} // namespace plix
