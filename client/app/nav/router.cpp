#include "app/nav/router.h"

#include <QtCore/QHash>

using namespace Qt::StringLiterals;

namespace plix::app {

namespace {

// Screens that exist so far; the rest of the path table lands with its
// screens.
const QHash<QString, QString> &pages() {
    static const QHash<QString, QString> table{
        {u"/login"_s, u"routes/LoginScreen.qml"_s},
        {u"/"_s, u"routes/HomeScreen.qml"_s},
        {Router::kNotFound, u"routes/NotFoundScreen.qml"_s},
    };
    return table;
}

} // namespace

Router::Router(QString initialPath, QObject *parent) : QObject(parent), stack_{routable(initialPath)} {}

QString Router::routable(const QString &path) {
    return pages().contains(path) ? path : kNotFound;
}

QString Router::pageFor(const QString &path) {
    return pages().value(routable(path));
}

void Router::push(const QString &path) {
    stack_.append(routable(path));
    emit changed();
}

void Router::replace(const QString &path) {
    stack_.last() = routable(path);
    emit changed();
}

void Router::dismissTo(const QString &path) {
    const QString target = routable(path);
    const qsizetype found = stack_.lastIndexOf(target);
    if (found < 0)
        stack_.last() = target;
    else
        stack_.resize(found + 1);
    emit changed();
}

void Router::back() {
    if (stack_.size() <= 1)
        return;
    stack_.removeLast();
    emit changed();
}

void Router::reset(const QString &path) {
    stack_ = {routable(path)};
    emit changed();
}

} // namespace plix::app
