#pragma once

// Notices that mini-apps post into a conversation ("Ann pinned Gomoku"), and
// how their text is put together around the actor's name.

#include "core/messages/message_record.h"

#include <QtCore/QMap>

namespace plix {

struct MiniAppNoticeSegment {
    // "text" is literal text, "actor" stands for the actor's name.
    QString type;
    QString value;
    bool operator==(const MiniAppNoticeSegment &) const = default;
};

// The whole payload of a notice; invalid optional fields are absent.
struct ImMiniAppNotice {
    QString text;
    // "data" or "pin".
    QString kind;
    QString appKey;
    std::optional<QMap<QString, QString>> appName;
    std::optional<QString> iconUrl, actorUserNo, actorName;
    std::optional<double> count;
    std::optional<QJsonObject> record;
    // "pinned" or "unpinned".
    std::optional<QString> pinAction;
    std::optional<QList<MiniAppNoticeSegment>> segments;
    bool operator==(const ImMiniAppNotice &) const = default;
};

inline constexpr QStringView kMiniAppNoticeSchema = u"miniapp.notice.v1";

std::optional<ImMiniAppNotice> messageMiniAppNotice(const ImMessage &record);

// "ko-KR", "zh-CN" or "en-US" from the script of the literal segments;
// nothing when they hold no text.
std::optional<QString> miniAppNoticeLanguage(const ImMiniAppNotice &notice);

// The notice's text with `name` where the actor stands (lower-cased first
// letter after the start for names without CJK ideographs).
QString rewriteMiniAppNoticeActor(const ImMiniAppNotice &notice, const QString &name);

} // namespace plix
