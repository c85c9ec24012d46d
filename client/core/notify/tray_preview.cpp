#include "core/notify/tray_preview.h"

#include "core/inbox/inbox_rules.h"
#include "core/notify/notify_texts.h"

#include <QtCore/QJsonArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plix {

namespace {

struct TrayEntry {
    QJsonObject item;
    QString sortKey;
};

} // namespace

QString notificationPreview(const std::optional<QString> &preview, const std::optional<QString> &type,
                            const Translate &translate) {
    if (!preview || preview->isEmpty())
        return translate(notify_keys::kNewMessage);
    return localizeTypePlaceholder(type.value_or(QString()), *preview, translate);
}

QJsonObject buildTrayPreview(const QList<GroupSummary> &groups, bool detailsHidden, qint64 nowMs,
                             const Translate &translate) {
    QList<TrayEntry> entries;
    for (const GroupSummary &group : groups) {
        if (group.unreadCount > 0 && !isConversationMuted(group.notificationSettings, nowMs)) {
            entries.append({QJsonObject{{u"conversationId"_s, group.conversationId},
                                        {u"conversationType"_s, u"GROUP"_s},
                                        {u"title"_s, group.displayName},
                                        {u"preview"_s, notificationPreview(group.lastMessagePreview, group.lastMessageType,
                                                                   translate)},
                                        {u"unreadCount"_s, group.unreadCount}},
                            group.lastMessageAt.value_or(QString())});
        }
        if (const auto &dm = group.directAi; dm && dm->unreadCount > 0) {
            entries.append({QJsonObject{{u"conversationId"_s, dm->conversationId},
                                        {u"conversationType"_s, u"DIRECT_AI"_s},
                                        {u"title"_s, translate(notify_keys::kDmTitle)},
                                        {u"preview"_s, notificationPreview(dm->lastMessagePreview, dm->lastMessageType,
                                                                   translate)},
                                        {u"unreadCount"_s, dm->unreadCount}},
                            dm->lastMessageAt.value_or(group.lastMessageAt.value_or(QString()))});
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TrayEntry &a, const TrayEntry &b) { return a.sortKey > b.sortKey; });
    const qsizetype kept = std::min<qsizetype>(entries.size(), kTrayPreviewItems);
    const qint64 overflow = entries.size() - kept;
    QJsonArray items;
    for (qsizetype i = 0; i < kept; ++i) {
        QJsonObject item = entries[i].item;
        if (detailsHidden) {
            item[u"title"_s] = translate(notify_keys::kPrivateTitle);
            item[u"preview"_s] = translate(notify_keys::kPrivateBody);
        }
        items.append(item);
    }
    QString more;
    if (overflow > 0)
        more = translate(notify_keys::kTrayMore).replace(u"{count}"_s, QString::number(overflow));
    return {{u"items"_s, items},
            {u"overflow"_s, overflow},
            {u"labels"_s, QJsonObject{{u"ignoreAll"_s, translate(notify_keys::kTrayIgnoreAll)}, {u"more"_s, more}}}};
}

} // namespace plix
