#include "app/features/frame/keyboard_shortcuts.h"

#include "app/features/frame/main_tabs.h"
#include "app/nav/router.h"

using namespace Qt::StringLiterals;

namespace plix::app {

namespace {
constexpr QStringView kTabPrefix = u"tab.";
const QString kSearchPath = u"/conversations/search"_s;
}

const QList<KeyboardShortcuts::Entry> &KeyboardShortcuts::table() {
    static const QList<Entry> entries = {
        {u"search"_s, u"Ctrl+K"_s, u"shortcuts.search"_s, true},
        {u"searchInList"_s, u"Ctrl+F"_s, u"shortcuts.searchInList"_s, true},
        // Labelled with the offered tab's own title.
        {u"tab.1"_s, u"Ctrl+1"_s, {}, true},
        {u"tab.2"_s, u"Ctrl+2"_s, {}, true},
        {u"tab.3"_s, u"Ctrl+3"_s, {}, true},
        {u"tab.4"_s, u"Ctrl+4"_s, {}, true},
        {u"listMove"_s, u"Up, Down"_s, u"shortcuts.listMove"_s},
        {u"open"_s, u"Return"_s, u"shortcuts.open"_s},
        {u"back"_s, u"Esc"_s, u"shortcuts.back"_s},
        {u"menu"_s, u"Menu"_s, u"shortcuts.menu"_s},
        {u"nextField"_s, u"Tab"_s, u"shortcuts.nextField"_s},
        {u"quit"_s, u"Ctrl+Q"_s, u"shortcuts.quit"_s},
    };
    return entries;
}

KeyboardShortcuts::KeyboardShortcuts(MainTabs &tabs, Router &router, QObject *parent)
    : QObject(parent), tabs_(tabs), router_(router) {
    connect(&tabs_, &MainTabs::tabsChanged, this, &KeyboardShortcuts::entriesChanged);
}

QString KeyboardShortcuts::tabAt(const QString &id, const char *field) const {
    if (!id.startsWith(kTabPrefix))
        return {};
    bool ok = false;
    const int index = QStringView(id).mid(kTabPrefix.size()).toInt(&ok) - 1;
    const QVariantList offered = tabs_.tabs();
    if (!ok || index < 0 || index >= offered.size())
        return {};
    return offered.at(index).toMap().value(QString::fromLatin1(field)).toString();
}

QVariantList KeyboardShortcuts::entries() const {
    QVariantList list;
    for (Entry entry : table()) {
        if (entry.id.startsWith(kTabPrefix)) {
            entry.labelKey = tabAt(entry.id, "titleKey");
            if (entry.labelKey.isEmpty())
                continue; // fewer tabs offered than keys
        }
        list.append(QVariantMap{{u"id"_s, entry.id},
                                {u"sequence"_s, entry.sequence},
                                {u"labelKey"_s, entry.labelKey},
                                {u"bound"_s, entry.bound}});
    }
    return list;
}

void KeyboardShortcuts::trigger(const QString &id) {
    // Only inside the signed-in frame, whose stack starts at a tab.
    if (MainTabs::tabOfPath(router_.stack().constFirst()).isEmpty())
        return;
    if (id == u"searchInList" && MainTabs::tabOfPath(router_.current()) != u"messages")
        return;
    if (id == u"search" || id == u"searchInList") {
        if (router_.current() != kSearchPath)
            router_.push(kSearchPath);
        return;
    }
    // Ctrl+N is the N-th tab of the bar as offered, so a market without the
    // Docks tab keeps its keys in bar order.
    const QString name = tabAt(id, "name");
    if (name.isEmpty())
        return;
    // A second press on the shown tab is the bar's "scroll to next unread";
    // a shortcut only switches.
    if (name != tabs_.current())
        tabs_.press(name);
}

} // namespace plix::app
