#pragma once

#include <QtCore/QObject>

QT_BEGIN_NAMESPACE
class QThreadPool;
QT_END_NAMESPACE

#include <functional>
#include <memory>

namespace plix {
class AppActivity;
class AuthController;
class Clock;
class ConversationListStore;
class ConversationWarmer;
class GroupListStore;
class HttpClient;
class ImApi;
class InboxListModel;
class IslandPinsApi;
class KeyValueStore;
class MemoryConversationCache;
class MessagingLifecycle;
class NetworkWatch;
class PinnedIslandsStore;
class PinnedIslandsSync;
class RealtimeManager;
class SessionTokenSource;
}

namespace plix::app {

class AlertHost;
class AuthStore;
class InboxView;
class LocaleStore;
class Router;
class ToastHost;

struct MessagingServicesDeps {
    AuthController *auth = nullptr;  // required
    AuthStore *authStore = nullptr;  // required: the session's island list
    HttpClient *http = nullptr;      // required
    KeyValueStore *storage = nullptr; // required
    Clock *clock = nullptr;          // required
    Router *router = nullptr;        // required
    ToastHost *toasts = nullptr;     // required
    AlertHost *alerts = nullptr;     // required
    LocaleStore *locale = nullptr;   // required
    QThreadPool *workPool = nullptr; // large island lists are read in parts on it
    AppActivity *activity = nullptr; // required: the window shown and not minimized
    NetworkWatch *network = nullptr; // required
};

// The realtime line and everything the Messages tab stands on, built once:
// the IM API, the island and conversation list stores, the pins, the
// conversation cache and its warmer, the messaging lifecycle (which connects
// the line on sign-in and closes it on sign-out), the list model and the
// tab's view-model. Everything given must outlive it.
class MessagingServices {
public:
    explicit MessagingServices(MessagingServicesDeps deps);
    ~MessagingServices();
    MessagingServices(const MessagingServices &) = delete;
    MessagingServices &operator=(const MessagingServices &) = delete;

    RealtimeManager &realtime() const;
    PinnedIslandsStore &pins() const;
    ConversationListStore &list() const;
    GroupListStore &groups() const;
    ImApi &im() const;
    InboxView &view() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace plix::app
