#pragma once

#include <QtCore/QObject>
#include <QtCore/QVariantList>

namespace plix::app {

class MainTabs;
class Router;

// The frame's keyboard shortcuts: one table for the keys the window binds and
// the list the Me tab shows, so the two never disagree.
class KeyboardShortcuts final : public QObject {
    Q_OBJECT
    // [{id, sequence, labelKey, bound}]: `bound` rows are bound by the frame;
    // the others are handled where they apply (lists, dialogs, the window).
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)

public:
    struct Entry {
        QString id;
        QString sequence; // portable text, as QKeySequence reads it
        QString labelKey;
        bool bound = false;
    };
    static const QList<Entry> &table();

    KeyboardShortcuts(MainTabs &tabs, Router &router, QObject *parent = nullptr);

    QVariantList entries() const;
    // A bound shortcut was pressed.
    Q_INVOKABLE void trigger(const QString &id);

signals:
    void entriesChanged();

private:
    // `field` of the offered tab a "tab.N" id names, or empty.
    QString tabAt(const QString &id, const char *field) const;

    MainTabs &tabs_;
    Router &router_;
};

} // namespace plix::app
