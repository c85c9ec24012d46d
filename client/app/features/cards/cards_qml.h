#pragma once

// What QML sees of cards: singleton Cards of Plix.App, the presenter the
// chat's rows and screens hand card actions to.

#include "app/features/cards/cards_feature.h"
#include "app/root/qml_types.h"

namespace plix::app::qml {

struct CardsForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::CardPresenter)
    QML_NAMED_ELEMENT(Cards)
    QML_SINGLETON
public:
    static plix::app::CardPresenter *create(QQmlEngine *, QJSEngine *) {
        return existing(feature<CardsFeature>().presenter());
    }
};

} // namespace plix::app::qml
