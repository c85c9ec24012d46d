#pragma once

// What the tray's menu lists, worked out from the preview payload the
// notifier sends: "Open Plix", up to five unread conversations, the line
// saying how many more, "Ignore all" and "Quit Plix".

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

namespace plix::shell {

struct TrayMenuEntry {
    enum class Kind { Open, Conversation, More, IgnoreAll, Quit, Separator } kind = Kind::Separator;
    QString text; // escaped for menus: "&" is doubled, so it never marks a shortcut
    QString conversationId;
    QString conversationType; // "GROUP" or "DIRECT_AI"
    bool operator==(const TrayMenuEntry &) const = default;
};

struct TrayMenuTexts {
    QString open;
    QString quit;
};

QList<TrayMenuEntry> trayMenuEntries(const QJsonObject &payload, const TrayMenuTexts &texts);

// A text from a peer as a menu item shows it: one line, "&" doubled, at most
// `maxLength` characters with an ellipsis.
QString menuText(const QString &text, int maxLength = 60);

} // namespace plix::shell
