#pragma once

// What QML sees of sending: singleton Compose of Plix.App.

#include "app/features/compose/compose_center.h"
#include "app/features/compose/compose_feature.h"
#include "app/root/qml_types.h"

namespace plix::app::qml {

struct ComposeForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::ComposeCenter)
    QML_NAMED_ELEMENT(Compose)
    QML_SINGLETON
public:
    static plix::app::ComposeCenter *create(QQmlEngine *, QJSEngine *) {
        return existing(feature<ComposeFeature>().center());
    }
};

} // namespace plix::app::qml
