#pragma once

// What the tray's menu lists, worked out from the preview payload the
// notifier sends: "Open Plix", up to five unread conversations, the line
// saying how many more, "Ignore all" and "Quit Plix".

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

namespace plix::shell {

// Who draws the menu: a widget (an XEmbed tray), or a status notifier host,
// to which Qt hands labels with the first "&" turned into dbusmenu's "_".
enum class TrayMenuHost { Widget, StatusNotifier };

struct TrayMenuEntry {
    enum class Kind { Open, Conversation, More, IgnoreAll, Quit, Separator } kind = Kind::Separator;
    QString text; // escaped for the host, so no character of it marks a shortcut
    QString conversationId;
    QString conversationType; // "GROUP" or "DIRECT_AI"
    bool operator==(const TrayMenuEntry &) const = default;
};

struct TrayMenuTexts {
    QString open;
    QString quit;
};

QList<TrayMenuEntry> trayMenuEntries(const QJsonObject &payload, const TrayMenuTexts &texts, TrayMenuHost host);

// A text from a peer as one menu line: white space runs made one space, at
// most `maxLength` characters with an ellipsis, never half a character.
QString menuText(const QString &text, int maxLength = 60);

// A label shown as it is: for a widget every "&" doubled; for a status
// notifier the first "&" doubled (Qt makes it "_&", an "&" again) and every
// "_" doubled (dbusmenu's own escape).
QString escapeMenuLabel(const QString &label, TrayMenuHost host);

} // namespace plix::shell
