#pragma once

// The per-conversation message store the merge rules apply to: the latest
// window, older pages, an optional jump window, and what is known of every
// message seen so far (also of messages known only as the target of a quote).

#include "core/messages/message_list.h"

#include <QtCore/QHash>

namespace plix {

struct TargetVersion {
    std::optional<qint64> currentVersion;
    bool terminal = false;
    bool removed = false;
    std::optional<qint64> reactionVersion;
    std::optional<QList<ImReaction>> reactions;
    // What quotes of this message display (shared with those quotes).
    Shared<ImQuotedMessage> projection;
    bool operator==(const TargetVersion &) const = default;
};

struct DetachedWindow {
    MessageList messages;
    bool hasMoreBefore = false;
    bool hasMoreAfter = false;
    qint64 anchorSeq = 0;
};

struct MessageCache {
    MessageList messages;
    MessageList olderMessages;
    std::optional<DetachedWindow> detached;
    QHash<QString, TargetVersion> targetVersions;

    // The first copy of a record in the latest window, the older pages or the
    // jump window.
    const ImMessage *find(const QString &messageId) const;
    const SharedMessage *findShared(const QString &messageId) const;
};

struct MediaUpdate {
    QString messageId;
    ImImage image;
};

struct ReactionUpdate {
    QString messageId;
    std::optional<qint64> reactionVersion;
    std::optional<QList<ImReaction>> reactions;
};
ReactionUpdate reactionUpdateOf(const ImMessage &record);

} // namespace plix
