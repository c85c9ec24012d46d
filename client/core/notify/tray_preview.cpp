/*
 * Builds the JSON payload that the tray shows for unread conversations. A group yields up to two
 * candidates, itself and its direct AI chat; they are sorted by time and cut to the limit, and
 * only the kept ones are turned into texts.
 */
#include "core/notify/tray_preview.h"

#include "core/inbox/inbox_rules.h"
#include "core/notify/notify_texts.h"

#include <QtCore/QJsonArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plix {

namespace {

// What the order needs of a listed conversation; its texts are made only
// for the five kept.
struct TrayCandidate {
    // The pointer and the sort key's view borrow from the caller's group list, so a candidate must
    // not outlive it.
    const GroupSummary *group;
    bool directAi;
    QStringView sortKey;
};

// `directAi` may be true only when the group has that chat, as it is read unchecked. Hidden
// details replace title and preview, while the id and unread count are still sent.
QJsonObject trayItem(const TrayCandidate &c, bool detailsHidden, const Translate &translate) {
    const GroupSummary &g = *c.group;
    const bool dm = c.directAi;
    QString title = dm ? translate(notify_keys::kDmTitle) : g.displayName;
    QString preview = dm ? notificationPreview(g.directAi->lastMessagePreview, g.directAi->lastMessageType, translate)
                         : notificationPreview(g.lastMessagePreview, g.lastMessageType, translate);
    if (detailsHidden) {
        title = translate(notify_keys::kPrivateTitle);
        preview = translate(notify_keys::kPrivateBody);
    }
    return {{u"conversationId"_s, dm ? g.directAi->conversationId : g.conversationId},
            {u"conversationType"_s, dm ? u"DIRECT_AI"_s : u"GROUP"_s},
            {u"title"_s, title},
            {u"preview"_s, preview},
            {u"unreadCount"_s, dm ? g.directAi->unreadCount : g.unreadCount}};
}

} // namespace

// A missing or empty preview becomes the general new message text; a missing type is passed on as
// an empty string.
QString notificationPreview(const std::optional<QString> &preview, const std::optional<QString> &type,
                            const Translate &translate) {
    if (!preview || preview->isEmpty())
        return translate(notify_keys::kNewMessage);
    return localizeTypePlaceholder(type.value_or(QString()), *preview, translate);
}

QJsonObject buildTrayPreview(const QList<GroupSummary> &groups, bool detailsHidden, qint64 nowMs,
                             const Translate &translate) {
    QList<TrayCandidate> candidates;
    for (const GroupSummary &group : groups) {
        const QStringView groupAt = group.lastMessageAt ? QStringView(*group.lastMessageAt) : QStringView();
        // Muting covers the group's own messages only; its AI chat below is listed even when the
        // group is muted.
        if (group.unreadCount > 0 && !isConversationMuted(group.notificationSettings, nowMs))
            candidates.append({&group, false, groupAt});
        if (const auto &dm = group.directAi; dm && dm->unreadCount > 0)
            candidates.append({&group, true, dm->lastMessageAt ? QStringView(*dm->lastMessageAt) : groupAt});
    }
    // Newest first; equal times keep the list's order.
    const auto newer = [](const TrayCandidate &a, const TrayCandidate &b) { return a.sortKey > b.sortKey; };
    // Times are compared as text, so their order is right only if they share one format. A missing
    // time is an empty key and sorts last.
    std::stable_sort(candidates.begin(), candidates.end(), newer);
    const qsizetype kept = std::min<qsizetype>(candidates.size(), kTrayPreviewItems);
    // With 7 candidates and 5 kept, this is 2 and the "more" label gets "2" for its placeholder;
    // with 5 or fewer it is 0 and the label stays empty.
    const qint64 overflow = candidates.size() - kept;
    QJsonArray items;
    for (qsizetype i = 0; i < kept; ++i)
        items.append(trayItem(candidates[i], detailsHidden, translate));
    QString more;
    if (overflow > 0)
        more = translate(notify_keys::kTrayMore).replace(u"{count}"_s, QString::number(overflow));
    return {{u"items"_s, items},
            {u"overflow"_s, overflow},
            {u"labels"_s, QJsonObject{{u"ignoreAll"_s, translate(notify_keys::kTrayIgnoreAll)}, {u"more"_s, more}}}};
}

} // namespace plix
