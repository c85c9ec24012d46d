/*
 * Turns the preview payload into a flat list of menu entries. The open and quit entries are there
 * for any payload, while the conversation block between them needs a non-empty "items" array. Each
 * peer text is cut to one line, then isolated, then set into its row, and the finished row is
 * escaped for the host last. A payload key that is missing or of the wrong type reads as an empty
 * value or 0 instead of failing.
 */
#include "shell/notify/tray_menu.h"

#include "core/text/bidi_isolate.h"

#include <QtCore/QJsonArray>

using namespace Qt::StringLiterals;

namespace plix::shell {

QString menuText(const QString &text, int maxLength) {
    QString line = text.simplified();
    if (line.size() > maxLength) {
        // One place is kept for the ellipsis: with a limit of 28, a title of 30 units keeps 27. If
        // the 27th is a high surrogate only 26 are kept, as its other half would be cut off.
        qsizetype cut = maxLength - 1;
        if (cut > 0 && line.at(cut - 1).isHighSurrogate())
            --cut;
        line = line.left(cut) + QChar(0x2026);
    }
    return line;
}

QString escapeMenuLabel(const QString &label, TrayMenuHost host) {
    QString out = label;
    if (host == TrayMenuHost::Widget)
        return out.replace(u'&', u"&&"_s);
    // For example "a_b & c & d" becomes "a__b && c & d".
    out.replace(u'_', u"__"_s);
    if (const qsizetype first = out.indexOf(u'&'); first >= 0)
        out.insert(first, u'&');
    return out;
}

QList<TrayMenuEntry> trayMenuEntries(const QJsonObject &payload, const TrayMenuTexts &texts, TrayMenuHost host) {
    using Kind = TrayMenuEntry::Kind;
    // Runs on whole rows, not on their parts: for a status notifier only the first "&" of the row
    // may be doubled, whether it stands in the title or the preview.
    const auto label = [host](const QString &text) { return escapeMenuLabel(text, host); };
    QList<TrayMenuEntry> entries{{Kind::Open, label(menuText(texts.open))}};
    const QJsonArray items = payload.value("items"_L1).toArray();
    const QJsonObject labels = payload.value("labels"_L1).toObject();
    if (!items.isEmpty()) {
        entries.append({Kind::Separator});
        for (const auto &value : items) {
            const QJsonObject item = value.toObject();
            const qint64 unread = item.value("unreadCount"_L1).toInteger();
            const QString count = unread > 99 ? u"99+"_s : QString::number(unread);
            // Names and previews come from peers: each is its own bidi run.
            const QString title = isolateBidi(menuText(item.value("title"_L1).toString(), 28));
            const QString preview = isolateBidi(menuText(item.value("preview"_L1).toString(), 40));
            const QString line = title.isEmpty() ? u"(%1) %2"_s.arg(count, preview)
                                                 : u"%1 (%2): %3"_s.arg(title, count, preview);
            entries.append({Kind::Conversation, label(line), item.value("conversationId"_L1).toString(),
                            item.value("conversationType"_L1).toString()});
        }
        if (const QString more = labels.value("more"_L1).toString(); !more.isEmpty())
            entries.append({Kind::More, label(menuText(more))});
        entries.append({Kind::IgnoreAll, label(menuText(labels.value("ignoreAll"_L1).toString()))});
    }
    entries.append({Kind::Separator});
    entries.append({Kind::Quit, label(menuText(texts.quit))});
    return entries;
}

} // namespace plix::shell
