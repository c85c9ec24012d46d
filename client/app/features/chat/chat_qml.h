/*
 * Registers the chat classes with QML through wrapper structs, so ChatFeature and the views need
 * no QML macros of their own. ChatFeature is the singleton named Chat; the views and the row model
 * are named types whose properties and invokable methods QML can use but which it cannot
 * construct.
 */
#pragma once

// What QML sees of the chat: singleton Chat of Plix.App, which makes each
// chat, history and search screen's view-model.

#include "app/features/chat/chat_feature.h"
#include "app/features/chat/chat_history_view.h"
#include "app/features/chat/chat_search_view.h"
#include "app/features/chat/chat_view.h"
#include "app/features/chat/timeline_model.h"
#include "app/root/qml_types.h"

namespace plix::app::qml {

struct ChatForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::ChatFeature)
    QML_NAMED_ELEMENT(Chat)
    QML_SINGLETON
public:
    // The engine calls this factory because ChatFeature has no default constructor: it takes four
    // references, so QML is handed the object that feature<ChatFeature>() yields.
    static plix::app::ChatFeature *create(QQmlEngine *, QJSEngine *) { return existing(feature<ChatFeature>()); }
};

struct ChatViewForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::ChatView)
    QML_NAMED_ELEMENT(ChatView)
    QML_UNCREATABLE("made for each screen by Chat.openScreen")
};

struct ChatHistoryViewForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::ChatHistoryView)
    QML_NAMED_ELEMENT(ChatHistoryView)
    QML_UNCREATABLE("made for each screen by Chat.openHistory")
};

struct ChatSearchViewForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::ChatSearchView)
    QML_NAMED_ELEMENT(ChatSearchView)
    QML_UNCREATABLE("made for each screen by Chat.openSearch")
};

struct TimelineModelForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::TimelineModel)
    QML_NAMED_ELEMENT(TimelineModel)
    QML_UNCREATABLE("each chat view has one")
};

} // namespace plix::app::qml
