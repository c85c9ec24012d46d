#pragma once

#include "app/root/feature.h"

#include <memory>

namespace plix {
class ConversationListStore;
class ConversationStore;
class GroupListStore;
class InboxListModel;
struct ImApi;
class PinnedIslandsStore;
}

namespace plix::app {

class AuthStore;
class InboxView;
class LaunchFeature;
struct AppServices;

// Everything the Messages tab stands on: the IM API, the island and
// conversation list stores, the pins, the conversation cache and its warmer,
// the messaging lifecycle (which connects the realtime line on sign-in and
// closes it on sign-out), the list model and the tab's view-model. The launch
// settings say whether archived islands load and whether rows show a time.
class InboxFeature final : public Feature {
public:
    InboxFeature(AppServices &services, AuthStore &auth, LaunchFeature &launch);
    ~InboxFeature() override;

    PinnedIslandsStore &pins() const;
    ConversationListStore &list() const;
    GroupListStore &groups() const;
    ImApi &im() const;
    // The messages kept of every conversation, shared with the chat.
    ConversationStore &cache() const;
    InboxView &view() const;
    InboxListModel &listModel() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace plix::app
