#pragma once

#include "core/async/abort_signal.h"
#include "core/im/im_requests.h"

#include <QCoro/QCoroTask>
#include <QtCore/QJsonObject>

namespace plix {

class HttpClient;

// Groups: creation, settings, the caller's name in them, and joining by
// invite code or by link.
class ImGroupsApi {
public:
    explicit ImGroupsApi(HttpClient &http) : http_(http) {}

    // The body is written by the group creation flow.
    QCoro::Task<CreateGroupResponse> createGroup(QJsonObject body, AbortSignal signal = {});
    QCoro::Task<GroupReplyIntensity> getGroupReplyIntensity(QString groupId, AbortSignal signal = {});
    QCoro::Task<GroupReplyIntensity> updateGroupReplyIntensity(QString groupId, GroupReplyIntensity intensity,
                                                               AbortSignal signal = {});
    // The display name the service gives back.
    QCoro::Task<QString> renameMyDisplayName(QString groupId, QString nickname, AbortSignal signal = {});
    // The body is written by the group settings flow; answers the display name.
    QCoro::Task<QString> updateGroup(QString groupId, QJsonObject body, AbortSignal signal = {});

    QCoro::Task<InviteLink> getOrCreateInviteLink(QString groupId, AbortSignal signal = {});
    QCoro::Task<InvitePreview> getInvitePreview(QString code, AbortSignal signal = {});
    QCoro::Task<InviteJoinResult> joinByInvite(QString code, std::optional<QString> nickname, AbortSignal signal = {});
    QCoro::Task<LinkPreview> getLinkPreview(QString token, AbortSignal signal = {});
    QCoro::Task<InviteJoinResult> claimByLink(QString token, QString nickname, AbortSignal signal = {});
    QCoro::Task<QList<PendingLink>> listPendingLinks(QString groupId, AbortSignal signal = {});

private:
    HttpClient &http_;
};

} // namespace plix
