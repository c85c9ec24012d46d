/*
 * Registers the feature and its views with QML from outside, so their own classes carry no QML
 * macros. The feature is the single entry point; the views can be named as types and used, but QML
 * code that tries to create one gets the message given here.
 */
#pragma once

// What QML sees of the companion: singleton Companion of Plix.App (the entry
// row, the reply mode) and the per-screen views it makes.

#include "app/features/companion/agent_indicator_view.h"
#include "app/features/companion/agent_persona_view.h"
#include "app/features/companion/companion_chat_view.h"
#include "app/features/companion/companion_feature.h"
#include "app/features/companion/companion_settings_view.h"
#include "app/root/qml_types.h"

namespace plix::app::qml {

struct CompanionForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::CompanionFeature)
    QML_NAMED_ELEMENT(Companion)
    QML_SINGLETON
public:
    // CompanionFeature has no default constructor, so the engine cannot build the singleton
    // itself; this factory hands it the instance the app already has. The engine arguments are not
    // used.
    static plix::app::CompanionFeature *create(QQmlEngine *, QJSEngine *) {
        return existing(feature<CompanionFeature>());
    }
};

struct CompanionChatViewForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::CompanionChatView)
    QML_NAMED_ELEMENT(CompanionChatView)
    QML_UNCREATABLE("made for each screen by Companion.openChat")
};

struct CompanionSettingsViewForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::CompanionSettingsView)
    QML_NAMED_ELEMENT(CompanionSettingsView)
    QML_UNCREATABLE("made for each screen by Companion.openSettings")
};

struct AgentIndicatorViewForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::AgentIndicatorView)
    QML_NAMED_ELEMENT(AgentIndicatorView)
    QML_UNCREATABLE("made for each island chat by Companion.openIndicator")
};

struct AgentPersonaViewForeign {
    Q_GADGET
    QML_FOREIGN(plix::app::AgentPersonaView)
    QML_NAMED_ELEMENT(AgentPersonaView)
    QML_UNCREATABLE("made for each island's settings by Companion.openPersonas")
};

} // namespace plix::app::qml
