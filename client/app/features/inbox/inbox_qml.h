#pragma once

// What QML sees of the Messages tab: singleton Inbox of Plix.App.

#include "app/features/inbox/inbox_feature.h"
#include "app/features/inbox/inbox_view.h"
#include "app/root/qml_types.h"

namespace plix::app::qml {

struct InboxForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::InboxView)
    QML_NAMED_ELEMENT(Inbox)
    QML_SINGLETON
public:
    static plix::app::InboxView *create(QQmlEngine *, QJSEngine *) { return existing(feature<InboxFeature>().view()); }
};

} // namespace plix::app::qml
