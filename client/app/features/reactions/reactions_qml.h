#pragma once

// What QML sees of reactions, stickers and links: singleton Reactions of
// Plix.App.

#include "app/features/reactions/reactions_feature.h"
#include "app/root/qml_types.h"

namespace plix::app::qml {

struct ReactionsForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::ReactionsFeature)
    QML_NAMED_ELEMENT(Reactions)
    QML_SINGLETON
public:
    static plix::app::ReactionsFeature *create(QQmlEngine *, QJSEngine *) { return existing(feature<ReactionsFeature>()); }
};

} // namespace plix::app::qml
