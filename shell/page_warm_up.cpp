/*
 * Creates an asynchronous component per URL and keeps no pointer; the engine, as parent, deletes
 * it.
 */
#include "shell/page_warm_up.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>

namespace plix::shell {

void warmUpPages(QQmlEngine *engine, const QList<QUrl> &pages) {
    for (const QUrl &page : pages)
        new QQmlComponent(engine, page, QQmlComponent::Asynchronous, engine);
}

} // namespace plix::shell
