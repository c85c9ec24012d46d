#pragma once

// The tray's list of conversations with unread messages, as one JSON value
// the shell keeps and draws.

#include "core/inbox/group_summary.h"
#include "core/messages/message_readers.h"

#include <QtCore/QJsonObject>

namespace plix {

inline constexpr int kTrayPreviewItems = 5;

// A conversation's last message as a notification or the tray shows it: a
// media placeholder becomes its label, a missing one "You have a new message".
QString notificationPreview(const std::optional<QString> &preview, const std::optional<QString> &type,
                            const Translate &translate);

// {items: [{conversationId, conversationType ("GROUP" / "DIRECT_AI"), title,
// preview, unreadCount}] (at most five, newest first), overflow, labels:
// {ignoreAll, more}}. Unmuted groups and private AI conversations with unread
// messages are listed; with details hidden every title and preview is the
// private-mode text.
QJsonObject buildTrayPreview(const QList<GroupSummary> &groups, bool detailsHidden, qint64 nowMs,
                             const Translate &translate);

} // namespace plix
