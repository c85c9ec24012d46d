/*
 * Assembles the client and owns its parts. The AppRoot constructor fills Core from the bottom up:
 * market and addresses, storage and secrets, the HTTP session stack, the network watch and
 * realtime line, the shared screen objects, the features and last the shell. Parts refer to each
 * other by plain pointer or reference, so the order of Core's members and of the f.add() calls
 * also keeps them valid during teardown. start() then mounts the features before it starts the
 * shell. Signing out runs as a coroutine that has to cope with the root going away while it waits.
 */
#include "app/root/app_root.h"

#include "app/features/attachments/attachments_feature.h"
#include "app/features/compose/compose_feature.h"
#include "app/features/companion/companion_feature.h"
#include "app/features/chat/chat_feature.h"
#include "app/features/frame/frame_feature.h"
#include "app/features/inbox/inbox_feature.h"
#include "app/features/launch/launch_feature.h"
#include "app/features/notify/notify_feature.h"
#include "app/features/onboarding/onboarding_feature.h"
#include "app/features/cards/cards_feature.h"
#include "app/features/privacy/privacy_feature.h"
#include "app/features/reactions/reactions_feature.h"
#include "app/features/session/session_feature.h"
#include "app/features/search/search_feature.h"
#include "app/features/settings/settings_feature.h"
#include "app/i18n/locale_store.h"
#include "app/nav/router.h"
#include "app/overlays/alert_host.h"
#include "app/overlays/toast_host.h"
#include "app/root/app_fonts.h"
#include "app/root/app_services.h"
#include "app/root/app_shell.h"
#include "app/root/large_value_watch.h"
#include "app/root/window_activity.h"
#include "app/theme/theme.h"
#include "core/env/environment_state.h"
#include "core/env/market_setup.h"
#include "core/http/qt_network_transport.h"
#include "core/inbox/group_list_store.h"
#include "core/logging/categories.h"
#include "core/realtime/activity_app_state.h"
#include "core/realtime/app_realtime_client.h"
#include "core/realtime/realtime_manager.h"
#include "core/realtime/session_token_source.h"
#include "core/session/session_http_stack.h"
#include "core/storage/profile_stores.h"
#include "core/time/clock.h"

#include <QtCore/QPointer>
#include <QtCore/QThreadPool>

using namespace Qt::StringLiterals;

namespace plix::app {

namespace {

// Clears itself when the root's QObject base is destroyed, so current() gives null again and
// another root can then be built.
QPointer<AppRoot> g_current;

// A language whose file is missing or does not parse is logged and left out, and the store is
// returned with the others; without a reader no table is added at all.
std::unique_ptr<LocaleStore> newLocaleStore(const AssetReader &readAsset) {
    auto store = std::make_unique<LocaleStore>();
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

// The callbacks keep these raw pointers, so all four objects must outlive the manager. In Core the
// token source, app state and network watch are declared before it and so are destroyed after it.
RealtimeManagerDeps realtimeDeps(Clock *clock, SessionTokenSource *tokens, ActivityAppState *appState,
                                 const NetworkWatch *network) {
    RealtimeManagerDeps out;
    out.clock = clock;
    out.tokens = tokens;
    out.activity = appState;
    out.isNetworkKnownDown = [network] { return network->isKnownDown(); };
    out.createClient = [clock, tokens](RealtimeClientCallbacks callbacks) {
        AppRealtimeEnvironment environment;
        environment.clock = clock;
        environment.tokens = tokens;
        return createAppRealtimeClient(environment, std::move(callbacks));
    };
    return out;
}

} // namespace

// Members in construction order; destroyed in reverse, so every object goes
// before what it uses: the shell, the features (last built first), the
// shared screen objects, the realtime line, then the core.
struct AppRoot::Core {
    Clock *clock = nullptr;
    std::unique_ptr<KeyValueStore> storage;
    std::shared_ptr<SecretStore> secrets;
    QtNetworkTransport transport;
    std::unique_ptr<SessionHttpStack> session;
    WindowActivity activity;
    std::unique_ptr<NetworkWatch> network;
    std::unique_ptr<SessionTokenSource> tokens;
    std::unique_ptr<ActivityAppState> appState;
    std::unique_ptr<RealtimeManager> realtime;
    std::unique_ptr<LocaleStore> locale;
    Theme theme;
    Router router{u"/login"_s};
    std::unique_ptr<ToastHost> toasts;
    AlertHost alerts;
    // References to the members above, handed to each feature; it has to stay below them and above
    // the features.
    std::unique_ptr<AppServices> services;
    // Read by the HTTP client's callbacks, which can run while the features
    // are built or torn down.
    QPointer<AuthStore> auth;
    QPointer<LaunchFeature> launch;
    FeatureSet features;
    std::unique_ptr<AppShell> shell;
    bool started = false;
};

AppRoot::AppRoot(AppRootOptions options, QObject *parent) : QObject(parent), core_(std::make_unique<Core>()) {
    Q_ASSERT_X(!g_current, "AppRoot", "one composition root per process");
    g_current = this;
    Core &c = *core_;
    c.clock = options.clock ? options.clock : &SystemClock::instance();
    Clock &clock = *c.clock;

    applyMarket(options.market);
    environmentState().setRuntimeOverride(options.addresses);
    ProfileStores stores = openProfileStores(options.profileDir, clock);
    // Everything below gets this wrapper, not the bare store, so its calls pass through the watch.
    // The callback holds a QPointer and emits nothing once the root is gone.
    c.storage = std::make_unique<LargeValueWatch>(std::move(stores.storage), [self = QPointer(this)] {
        if (self)
            emit self->heavyWorkEnded();
    });
    // A secret store given by the caller wins over the one opened with the profile.
    c.secrets = options.secrets ? options.secrets : std::move(stores.secrets);
    c.session = std::make_unique<SessionHttpStack>(SessionHttpStackDeps{
        .storage = c.storage.get(),
        .secrets = c.secrets.get(),
        .transport = &c.transport,
        .clock = &clock,
        .market = options.market,
        .onUnauthorized =
            [this] {
                // Does nothing before SessionFeature has been added or after its auth store is
                // gone.
                if (core_ && core_->auth)
                    core_->auth->handleUnauthorized();
            },
        .displayLocale =
            [this] {
                // Gives no locale while there is no launch feature, as for a request made while
                // the session feature is being built.
                return core_ && core_->launch ? core_->launch->displayLocale().requestLocale()
                                              : std::optional<QString>();
            },
        .workPool = QThreadPool::globalInstance(),
        .profileDir = options.profileDir,
    });
    c.network = std::make_unique<NetworkWatch>(options.networkSource);
    c.tokens = std::make_unique<SessionTokenSource>(c.session->controller());
    c.appState = std::make_unique<ActivityAppState>(c.activity);
    c.realtime =
        std::make_unique<RealtimeManager>(realtimeDeps(&clock, c.tokens.get(), c.appState.get(), c.network.get()));
    c.locale = newLocaleStore(options.readAsset);
    c.toasts = std::make_unique<ToastHost>(clock);
    c.services = std::make_unique<AppServices>(AppServices{.market = options.market,
                                                           .clock = clock,
                                                           .storage = *c.storage,
                                                           .session = *c.session,
                                                           .workPool = QThreadPool::globalInstance(),
                                                           .activity = c.activity,
                                                           .network = *c.network,
                                                           .realtime = *c.realtime,
                                                           .locale = *c.locale,
                                                           .theme = c.theme,
                                                           .router = c.router,
                                                           .toasts = *c.toasts,
                                                           .alerts = c.alerts});
    AppServices &services = *c.services;

    // In dependency order: each feature takes what it uses from those before.
    FeatureSet &f = c.features;
    auto &session = f.add<SessionFeature>(services,
                                          SessionFeature::Options{.browserSignIn = options.browserSignIn});
    // Set before the next feature is built, so the session stack's onUnauthorized callback reaches
    // the auth store from here on.
    c.auth = &session.auth();
    c.launch = &f.add<LaunchFeature>(services, session.auth());
    f.add<PrivacyFeature>(services, session.auth());
    auto &inbox = f.add<InboxFeature>(services, session.auth(), *c.launch);
    connect(&inbox.groups(), &GroupListStore::changed, this, &AppRoot::heavyWorkEnded);
    f.add<CardsFeature>(services, session.auth(), inbox);
    auto &companion = f.add<CompanionFeature>(services, session.auth(), inbox);
    auto &frame = f.add<FrameFeature>(services, session.auth(), *c.launch, inbox);
    f.add<OnboardingFeature>(services, session.auth(), frame);
    f.add<SettingsFeature>(services, session.auth());
    f.add<SearchFeature>(services, inbox);
    auto &attachments = f.add<AttachmentsFeature>(services, options.profileDir);
    auto &compose = f.add<ComposeFeature>(services, session.auth(), inbox, attachments);
    // The companion is built first and goes last, so its source outlives the notifier.
    f.add<NotifyFeature>(services, inbox, f.get<PrivacyFeature>()).setCompanion(&companion.notifications());
    auto &reactions =
        f.add<ReactionsFeature>(services, session.auth(), inbox, *c.launch, options.urlLauncher, options.profileDir);
    auto &chat = f.add<ChatFeature>(services, inbox, compose, reactions);
    // The chat's rows draw cards and reaction pills; reacting goes through the chat's cache.
    chat.setCards(&f.get<CardsFeature>().presenter());
    // The chat holds plain pointers to the card presenter and the reactions. Both features were
    // added before it and features go last built first, so the pointers stay valid for the chat's
    // lifetime.
    chat.setReactions(&reactions);

    c.theme.installFontFallbacks();
    // Text that names no face would otherwise ask for the system's sans-serif
    // alias, and laying out the first text queries the application font even
    // when no text uses it: a font engine of its own, the costliest step of a
    // first screen. The tab labels' face and size are needed anyway.
    QFont applicationFont(c.theme.monoMediumFont());
    applicationFont.setPixelSize(11);
    // Copies the reader and the font, since options is gone once the constructor returns and the
    // shell can call this later. Without a reader it gives false, the same result as fonts that
    // did not load.
    c.shell = std::make_unique<AppShell>(session.auth(), c.router, [readAsset = options.readAsset, applicationFont] {
        return readAsset && loadAppFonts(readAsset, applicationFont);
    });
}

// Defaulted here, where Core is complete, because unique_ptr needs the full type to delete it.
AppRoot::~AppRoot() = default;

AppRoot *AppRoot::current() {
    return g_current;
}

void AppRoot::start() {
    if (core_->started)
        return;
    // Set before the work, so a start() call made from within mounting returns at once.
    core_->started = true;
    // The guard hydrates its intents and the launch configuration follows
    // the session before the session is restored.
    core_->features.mountAll();
    core_->shell->start();
}

const FeatureSet &AppRoot::features() const { return core_->features; }
Router &AppRoot::router() const { return core_->router; }
AppShell &AppRoot::shell() const { return *core_->shell; }
LocaleStore &AppRoot::locale() const { return *core_->locale; }
Theme &AppRoot::theme() const { return core_->theme; }
ToastHost &AppRoot::toasts() const { return *core_->toasts; }
AlertHost &AppRoot::alerts() const { return core_->alerts; }
WindowActivity &AppRoot::activity() const { return core_->activity; }
RealtimeManager &AppRoot::realtime() const { return *core_->realtime; }
NetworkWatch &AppRoot::network() const { return *core_->network; }

// The services and the realtime app state were given this same activity object, so one call here
// serves them all.
void AppRoot::setWindowActive(bool active) {
    core_->activity.setActive(active);
}

void AppRoot::openDeepLink(const QString &link) {
    feature<OnboardingFeature>().guard().openLink(link);
}

// The origin is resolved on each call rather than kept, so the address follows the one in force at
// that moment.
QString AppRoot::termsUrl() const {
    return resolveApiBaseUrl() + u"/legal/terms"_s;
}

QString AppRoot::privacyUrl() const {
    return resolveApiBaseUrl() + u"/legal/privacy"_s;
}

// The returned task is dropped: a QCoro coroutine runs on without its handle. No caller can
// receive an exception from it, so runConfirmSignOut() catches a failed sign-out itself.
void AppRoot::confirmSignOut() {
    runConfirmSignOut();
}

QCoro::Task<> AppRoot::runConfirmSignOut() {
    // The root can be destroyed during either co_await, so members are used afterwards only once
    // this pointer has been checked.
    const QPointer<AppRoot> self(this);
    const LocaleStore &locale = *core_->locale;
    AlertRequest request;
    request.title = locale.text(u"home.signOut"_s);
    request.message = locale.text(u"home.signOutConfirm"_s);
    // The order fixes the answers: cancel is 0 and sign out is 1. Both the destructive index and
    // the test of chosen below depend on it, so they must change together.
    request.buttons = QStringList{locale.text(u"common.cancel"_s), locale.text(u"home.signOut"_s)};
    request.destructive = 1;
    auto asking = core_->alerts.ask(std::move(request));
    const int chosen = co_await std::move(asking);
    // Cancel gives 0 and a dismissed alert -1, so both end here. Destroying the root with the
    // alert open ends here too, since AlertHost answers -1 to open alerts as it goes.
    if (!self || chosen != 1)
        co_return;
    try {
        auto signingOut = feature<SessionFeature>().auth().signOut();
        co_await std::move(signingOut);
    } catch (const std::exception &error) {
        // Logged even when the root is gone, as this needs no member; the toast does, hence the
        // check that follows.
        qCWarning(lcApp) << "sign-out did not clear the stored session:" << error.what();
        if (self)
            core_->toasts->show(core_->locale->text(u"login.networkError"_s), u"error"_s);
    }
}

} // namespace plix::app
