#include "app/root/app_root.h"

#include "app/frame/main_tabs.h"
#include "app/frame/split_layout.h"
#include "app/guard/launch_guard.h"
#include "app/guard/profile_setup_form.h"
#include "app/guard/profile_store.h"
#include "app/guard/route_paths.h"
#include "app/i18n/locale_store.h"
#include "app/messages/inbox_view.h"
#include "app/messages/messaging_services.h"
#include "app/nav/router.h"
#include "app/overlays/alert_host.h"
#include "app/overlays/toast_host.h"
#include "app/privacy/private_mode_view.h"
#include "app/root/app_fonts.h"
#include "app/root/app_lifecycles.h"
#include "app/root/app_shell.h"
#include "app/root/window_activity.h"
#include "app/settings/notification_settings_view.h"
#include "app/signin/otp_deadlines.h"
#include "app/signin/sign_in_flow.h"
#include "app/stores/auth_store.h"
#include "app/stores/group_count_store.h"
#include "app/theme/theme.h"
#include "core/env/environment_state.h"
#include "core/env/market_region.h"
#include "core/env/web_trust.h"
#include "core/http/qt_network_transport.h"
#include "core/inbox/notification_preferences.h"
#include "core/launch/display_locale_store.h"
#include "core/launch/launch_store.h"
#include "core/logging/categories.h"
#include "core/routing/routes.h"
#include "core/session/auth_controller.h"
#include "core/session/session_http_stack.h"
#include "core/storage/profile_stores.h"
#include "core/time/clock.h"

#include <QtCore/QPointer>
#include <QtCore/QThreadPool>

using namespace Qt::StringLiterals;

namespace plix::app {

namespace {

QPointer<AppRoot> g_current;

LocaleStore *newLocaleStore(const AssetReader &readAsset, QObject *parent) {
    auto *store = new LocaleStore(parent);
    for (const QString &language : LocaleStore::supportedLanguages()) {
        const auto bytes = readAsset ? readAsset(u"/locales/%1.json"_s.arg(language)) : std::nullopt;
        auto table = bytes ? LocaleStore::parseTable(*bytes) : std::nullopt;
        if (!table) {
            qCWarning(lcApp).noquote() << "locale table unreadable:" << language;
            continue;
        }
        store->addTable(language, std::move(*table));
    }
    return store;
}

} // namespace

// Members in construction order; destroyed in reverse, so every object goes
// before what it uses.
struct AppRoot::Core {
    Clock *clock;
    std::unique_ptr<KeyValueStore> storage;
    std::shared_ptr<SecretStore> secrets;
    QtNetworkTransport transport;
    std::unique_ptr<SessionHttpStack> session;
    OtpDeadlines deadlines;
    WindowActivity activity;
    NetworkWatch network;

    // QObjects owned by the root.
    LocaleStore *locale = nullptr;
    Theme *theme = nullptr;
    Router *router = nullptr;
    ToastHost *toasts = nullptr;
    AlertHost *alerts = nullptr;
    AuthStore *auth = nullptr;
    SignInFlow *signIn = nullptr;
    AppShell *shell = nullptr;
    std::unique_ptr<MessagingServices> messaging;
    // Destroyed first: its lifecycles still call the objects above.
    std::unique_ptr<AppLifecycles> lifecycles;
    GroupCountStore *groupCount = nullptr;
    SplitLayout *split = nullptr;
    MainTabs *tabs = nullptr;
    ProfileStore *profile = nullptr;
    LaunchGuard *guard = nullptr;
    ProfileSetupForm *profileSetup = nullptr;
    PrivateModeView *privateMode = nullptr;
    NotificationPreferencesStore *notificationPreferences = nullptr;
    NotificationSettingsView *notificationSettings = nullptr;
    bool started = false;

    Core(Clock *clockToUse, NetworkWatch::Source networkSource)
        : clock(clockToUse), deadlines(*clockToUse), network(networkSource) {}
};

AppRoot::AppRoot(AppRootOptions options, QObject *parent) : QObject(parent) {
    Q_ASSERT_X(!g_current, "AppRoot", "one composition root per process");
    g_current = this;
    Clock *clock = options.clock ? options.clock : &SystemClock::instance();
    core_ = std::make_unique<Core>(clock, options.networkSource);
    Core &c = *core_;

    environmentState().setRuntimeOverride(options.addresses);
    ProfileStores stores = openProfileStores(options.profileDir, *clock);
    c.storage = std::move(stores.storage);
    c.secrets = options.secrets ? options.secrets : std::move(stores.secrets);
    c.session = std::make_unique<SessionHttpStack>(SessionHttpStackDeps{
        .storage = c.storage.get(),
        .secrets = c.secrets.get(),
        .transport = &c.transport,
        .clock = clock,
        .onUnauthorized =
            [this] {
                if (core_ && core_->auth)
                    core_->auth->handleUnauthorized();
            },
        .displayLocale =
            [this] {
                return core_ && core_->lifecycles ? core_->lifecycles->displayLocale().requestLocale()
                                                  : std::optional<QString>();
            },
        .workPool = QThreadPool::globalInstance(),
        .profileDir = options.profileDir,
    });

    c.locale = newLocaleStore(options.readAsset, this);
    c.theme = new Theme(this);
    c.router = new Router(u"/login"_s, this);
    c.toasts = new ToastHost(*clock, this);
    c.alerts = new AlertHost(this);
    c.auth = new AuthStore(c.session->controller(), *clock, this);
    c.signIn = new SignInFlow(*c.auth, c.deadlines, *clock, *c.locale,
                              {.apiOrigin = resolveApiBaseUrl(),
                               .startWithChoice = isOverseas(),
                               .googleAvailable = options.googleSignInAvailable},
                              this);
    // Text that names no face would otherwise ask for the system's sans-serif
    // alias, and laying out the first text queries the application font even
    // when no text uses it: a font engine of its own, the costliest step of a
    // first screen. The tab labels' face and size are needed anyway.
    QFont applicationFont(c.theme->monoMediumFont());
    applicationFont.setPixelSize(11);
    c.shell = new AppShell(
        *c.auth, *c.router,
        [readAsset = options.readAsset, applicationFont] {
            return readAsset && loadAppFonts(readAsset, applicationFont);
        },
        this);
    c.messaging = std::make_unique<MessagingServices>(MessagingServicesDeps{.auth = &c.session->controller(),
                                                                            .authStore = c.auth,
                                                                            .http = &c.session->http(),
                                                                            .storage = c.storage.get(),
                                                                            .clock = clock,
                                                                            .router = c.router,
                                                                            .toasts = c.toasts,
                                                                            .alerts = c.alerts,
                                                                            .locale = c.locale,
                                                                            .workPool = QThreadPool::globalInstance(),
                                                                            .activity = &c.activity,
                                                                            .network = &c.network});
    c.lifecycles = std::make_unique<AppLifecycles>(AppLifecyclesDeps{.http = &c.session->http(),
                                                                     .storage = c.storage.get(),
                                                                     .clock = clock,
                                                                     .auth = c.auth,
                                                                     .locale = c.locale,
                                                                     .realtime = &c.messaging->realtime(),
                                                                     .activity = &c.activity,
                                                                     .network = &c.network});
    c.groupCount = new GroupCountStore(c.messaging->groups(), *c.auth, *c.router, this);
    c.profile = new ProfileStore(c.session->http(), [auth = c.auth] { return auth->userNo(); }, this);
    c.guard = new LaunchGuard(
        *c.auth, *c.router, *c.profile, *c.storage, *clock,
        {
            .groupCount = [groups = c.groupCount] {
                return groups->loaded() ? std::optional(groups->count()) : std::nullopt;
            },
            .webTrust = [] { return webLinkTrust(getWebTrust()); },
            // Never in the overseas market; elsewhere the launch configuration
            // decides, and until then it is undecided.
            .dockLandingEnabled = [] { return isOverseas() ? std::optional(false) : std::nullopt; },
        },
        this);
    connect(c.groupCount, &GroupCountStore::changed, c.guard, &LaunchGuard::evaluate);
    c.profileSetup = new ProfileSetupForm(*c.profile, *c.router, *c.locale, this);
    c.privateMode = new PrivateModeView(c.lifecycles->privateMode(), *c.locale, !isOverseas(), this);
    // Whether the system's notification permission is off is not known here.
    c.notificationPreferences =
        new NotificationPreferencesStore(c.session->http(), *clock, [] { return false; }, this);
    c.auth->registerAccountCleanup([prefs = QPointer(c.notificationPreferences)](const QString &) {
        if (prefs)
            prefs->clear();
    });
    c.notificationSettings = new NotificationSettingsView(*c.notificationPreferences, *c.locale, *c.alerts, *c.toasts,
                                                          /*withDocks=*/false, this); // no docks in this market
    c.split = new SplitLayout(*clock, this);
    connect(&c.lifecycles->launch(), &LaunchStore::changed, c.split,
            [this] { core_->split->setEnabled(core_->lifecycles->launch().splitLayoutEnabled()); });
    c.tabs = new MainTabs({.router = c.router,
                           .clock = clock,
                           .analytics = &c.session->analytics(),
                           .split = c.split,
                           .dockTabShown = [] { return false; }}, // no docks in this market
                          this);
    connect(&c.messaging->view(), &InboxView::rowsChanged, c.tabs,
            [this] { core_->tabs->setUnreadTotal(core_->messaging->view().totalUnread()); });

    connect(c.signIn, &SignInFlow::signedIn, this, [this] {
        // By now the guard may have moved on (home, then a pending link):
        // only a sign-in screen still on top is replaced.
        if (isInRouteGroup(routeSegments(core_->router->current()), u"(global)"_s))
            core_->router->replace(u"/"_s);
        core_->signIn->reset();
    });
}

AppRoot::~AppRoot() {
    core_->lifecycles.reset();
    // Screens and stores first, then the core they call.
    const auto children = this->children();
    qDeleteAll(children);
    core_.reset();
}

AppRoot *AppRoot::current() {
    return g_current;
}

void AppRoot::start() {
    if (core_->started)
        return;
    core_->started = true;
    core_->guard->mount();
    core_->shell->start();
    core_->lifecycles->mount();
}

AuthStore &AppRoot::auth() const { return *core_->auth; }
Router &AppRoot::router() const { return *core_->router; }
AppShell &AppRoot::shell() const { return *core_->shell; }
SignInFlow &AppRoot::signIn() const { return *core_->signIn; }
LocaleStore &AppRoot::locale() const { return *core_->locale; }
Theme &AppRoot::theme() const { return *core_->theme; }
ToastHost &AppRoot::toasts() const { return *core_->toasts; }
AlertHost &AppRoot::alerts() const { return *core_->alerts; }
AppLifecycles &AppRoot::lifecycles() const { return *core_->lifecycles; }
GroupCountStore &AppRoot::groupCount() const { return *core_->groupCount; }
SplitLayout &AppRoot::splitLayout() const { return *core_->split; }
MainTabs &AppRoot::tabs() const { return *core_->tabs; }
MessagingServices &AppRoot::messaging() const { return *core_->messaging; }
InboxView &AppRoot::inbox() const { return core_->messaging->view(); }
ProfileStore &AppRoot::profile() const { return *core_->profile; }
LaunchGuard &AppRoot::guard() const { return *core_->guard; }
ProfileSetupForm &AppRoot::profileSetup() const { return *core_->profileSetup; }
PrivateModeView &AppRoot::privateModeView() const { return *core_->privateMode; }
QObject *AppRoot::profileSetupObject() const { return core_->profileSetup; }
QObject *AppRoot::privateModeObject() const { return core_->privateMode; }

QObject *AppRoot::notificationSettingsObject() const { return core_->notificationSettings; }

void AppRoot::openDeepLink(const QString &link) {
    core_->guard->openLink(link);
}

NetworkWatch &AppRoot::network() const {
    return core_->network;
}

void AppRoot::setWindowActive(bool active) {
    core_->activity.setActive(active);
}

QString AppRoot::termsUrl() const {
    return resolveApiBaseUrl() + u"/legal/terms"_s;
}

QString AppRoot::privacyUrl() const {
    return resolveApiBaseUrl() + u"/legal/privacy"_s;
}

void AppRoot::confirmSignOut() {
    runConfirmSignOut();
}

QCoro::Task<> AppRoot::runConfirmSignOut() {
    const QPointer<AppRoot> self(this);
    const LocaleStore &locale = *core_->locale;
    AlertRequest request;
    request.title = locale.text(u"home.signOut"_s);
    request.message = locale.text(u"home.signOutConfirm"_s);
    request.buttons = QStringList{locale.text(u"common.cancel"_s), locale.text(u"home.signOut"_s)};
    request.destructive = 1;
    const int chosen = co_await core_->alerts->ask(std::move(request));
    if (!self || chosen != 1)
        co_return;
    try {
        co_await core_->auth->signOut();
    } catch (const std::exception &error) {
        qCWarning(lcApp) << "sign-out did not clear the stored session:" << error.what();
        if (self)
            core_->toasts->show(core_->locale->text(u"login.networkError"_s), u"error"_s);
    }
}

} // namespace plix::app
