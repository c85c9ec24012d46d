/*
 * Keeps a stack of screen paths and tells which page, title and parameters belong to a path. Paths
 * enter the stack only through routable(), so an unknown one is stored as kNotFound. Matches are
 * not cached: params() and routeOf() look the path up again on each call. The stack keeps at least
 * one entry, which current() relies on.
 */
#include "app/nav/router.h"

#include "app/nav/route_table.h"
#include "core/schema/enums.h"

using namespace Qt::StringLiterals;

namespace plix::app {

namespace {

// Debug screens show as placeholders.
constexpr schema::EnumName<RouteKind> kKindNames[] = {
    {"screen", RouteKind::Screen},
    {"tab", RouteKind::Tab},
    {"phoneApp", RouteKind::PhoneApp},
    {"placeholder", RouteKind::Placeholder},
    {"placeholder", RouteKind::Debug},
};

QString kindName(RouteKind kind) {
    return schema::nameOf(kKindNames, kind);
}

} // namespace

Router::Router(QString initialPath, QObject *parent) : QObject(parent), stack_{routable(initialPath)} {}

QString Router::routable(const QString &path) const {
    const auto match = matchRoute(path);
    // A debug path pushed while debugTools_ is false is stored as "/+not-found"; enabling the
    // tools later does not bring it back.
    if (!match || (match->entry->kind == RouteKind::Debug && !debugTools_))
        return kNotFound;
    return path;
}

QVariantMap Router::params() const {
    const auto match = matchRoute(current());
    return match ? match->params : QVariantMap();
}

QString Router::pageFor(const QString &path) const {
    return routeOf(path).value(u"page"_s).toString();
}

QVariantMap Router::routeOf(const QString &path) const {
    const auto match = matchRoute(routable(path));
    Q_ASSERT(match); // kNotFound is in the table
    return {{u"page"_s, pageOf(*match->entry)},
            {u"titleKey"_s, match->entry->titleKey},
            {u"kind"_s, kindName(match->entry->kind)},
            {u"params"_s, match->params}};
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
    // Compares whole paths, query included: with [/a, /b, /c], "/a" is found at 0 and the stack
    // shrinks to one entry, while "/b?x=1" finds nothing and replaces /c.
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
