/*
 * Registers the search feature and its view-model with QML through foreign gadgets, which keeps
 * the QML element macros out of both classes.
 */
#pragma once

// What QML sees of conversation search: singleton Search of Plix.App.

#include "app/features/search/conversation_search_view.h"
#include "app/features/search/search_feature.h"
#include "app/root/qml_types.h"

namespace plix::app::qml {

struct SearchForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::SearchFeature)
    QML_NAMED_ELEMENT(Search)
    QML_SINGLETON
public:
    // The QML engine calls this for the singleton; it gets the looked-up feature, not a new one.
    static plix::app::SearchFeature *create(QQmlEngine *, QJSEngine *) { return existing(feature<SearchFeature>()); }
};

struct ConversationSearchViewForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::ConversationSearchView)
    QML_NAMED_ELEMENT(ConversationSearchView)
    QML_UNCREATABLE("made for each screen by Search.openScreen")
};

} // namespace plix::app::qml
