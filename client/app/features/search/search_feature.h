#pragma once

#include "app/root/feature.h"

#include <QtCore/QObject>

namespace plix::app {

class ConversationSearchView;
class InboxFeature;
struct AppServices;

// Conversation search (Ctrl+K): finds islands and private AI chats by name.
class SearchFeature final : public QObject, public Feature {
    Q_OBJECT
public:
    SearchFeature(AppServices &services, InboxFeature &inbox);

    // The search screen's view-model, owned by `screen`.
    Q_INVOKABLE plix::app::ConversationSearchView *openScreen(QObject *screen);

private:
    AppServices &services_;
    InboxFeature &inbox_;
};

} // namespace plix::app
