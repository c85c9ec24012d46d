#include "shell/shell_app.h"

#include "app/root/app_root.h"
#include "app/root/app_shell.h"
#include "app/root/qml_types.h"
#include "core/env/environment_state.h"
#include "core/env/market_setup.h"
#include "core/env/web_trust.h"
#include "core/http/tls_backend.h"
#include "core/routing/deep_link.h"
#include "core/time/clock.h"
#include "shell/app_config.h"
#include "shell/assets/asset_network.h"
#include "shell/bridge/shell_bridge.h"
#include "shell/bridge/shell_events.h"
#include "shell/commands/shell_commands.h"
#include "shell/desktop_caps.h"
#include "shell/first_screen_watch.h"
#include "shell/font_warm_up.h"
#include "shell/launch_options.h"
#include "shell/main_window.h"
#include "shell/memory/idle_memory_release.h"
#include "shell/memory/process_memory.h"
#include "shell/notify/notify_setup.h"
#include "shell/page_warm_up.h"
#include "shell/quit_signals.h"
#include "shell/shell_log.h"
#include "shell/signin/browser_sign_in.h"
#include "shell/signin/command_sign_in_host.h"
#include "shell/signin/proxied_token_endpoint.h"
#include "shell/single_instance.h"
#include "shell/window_activity_feed.h"
#include "shell/startup_context.h"
#include "shell/system_url_launcher.h"
#include "shell/url_opener.h"
#include "shell/window_icon.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QThreadPool>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickView>
#include <QtWidgets/QApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace plix::shell {

namespace {

constexpr int kContextFailureStatus = 101;
// A window that is never exposed draws no first screen; the realtime line
// still opens, this much later.
constexpr qint64 kFirstScreenFallbackMs = 2'000;

void print(FILE *stream, const QString &text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

int failStartup(const QString &reason) {
    print(stderr, u"plix: %1\n"_s.arg(reason));
    return kContextFailureStatus;
}

QStringList windowIconFiles() {
    QStringList files;
    for (const auto &name : {u"32x32"_s, u"128x128"_s, u"256x256"_s})
        files << u":/plix/icons/%1.png"_s.arg(name);
    return files;
}

} // namespace

int runShell(int argc, char **argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    const AppConfig &config = appConfig();
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const LaunchRequest launch = parseLaunch(arguments, environment, config);
    if (!launch.run) {
        print(stdout, launch.output);
        print(stderr, launch.error);
        return launch.exitCode;
    }

    // The application with the platform's defaults, and logging at Info as
    // soon as it exists. A QApplication: the tray's menu is a widget.
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"plix"_s);
    QCoreApplication::setApplicationVersion(config.version);
    QGuiApplication::setDesktopFileName(config.bundleIdentifier);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    installShellLogging();

    // One instance per profile: a later launch hands over and ends.
    if (!ensurePrivateDir(launch.options.profileDir))
        return failStartup(u"cannot create the profile folder %1"_s.arg(launch.options.profileDir));
    // A link is checked before it is handed over, and again by whoever opens
    // it; the market's addresses apply before the composition root exists.
    applyMarket(config.market);
    std::optional<QString> link = launch.options.link;
    if (link && !parseDeepLink(*link, webLinkTrust(getWebTrust(config.market)))) {
        qCWarning(lcShell) << "ignoring a link that is not valid";
        link.reset();
    }
    SingleInstance instance(launch.options.profileDir);
    switch (instance.acquire(link)) {
    case SingleInstance::Role::Primary:
        break;
    case SingleInstance::Role::Secondary:
        return 0;
    case SingleInstance::Role::Failed:
        print(stderr, u"plix: another instance uses this profile but does not answer\n"_s);
        return 1;
    }

    // Managed state starts empty: the sign-in and the tray register theirs
    // when they are set up. Then the URL opener, the command table and the
    // window's event handling.
    ShellServices services{.signInMarket = config.offersDesktopSignIn()};
    const UrlOpener urlOpener;
    SystemUrlLauncher urlLauncher(urlOpener);
    CommandDispatcher dispatcher;
    addShellCommands(dispatcher, services);
    ShellEvents events;
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app, [](int signal) {
        qCInfo(lcShell) << "quitting on signal" << signal;
        QCoreApplication::quit();
    });

    auto built = buildStartupContext(embeddedAssets(), launch.options.profileDir, environment);
    if (const auto *failure = std::get_if<QString>(&built))
        return failStartup(*failure);
    const StartupContext context = std::get<StartupContext>(std::move(built));
    // The engine uses both until it is gone, so they are made first.
    AssetNetworkFactory networkFactory(context.assets);
    CodeOriginGuard codeGuard;

    auto window = std::make_unique<MainWindow>(config.mainWindow);
    window->engine()->setNetworkAccessManagerFactory(&networkFactory);
    window->engine()->addUrlInterceptor(&codeGuard);
    ShellBridge::registerQmlModule();
    auto bridge = std::make_unique<ShellBridge>(window->engine(), config.mainWindow.label, dispatcher, events,
                                                urlOpener, config);
    QObject::connect(window.get(), &MainWindow::quitRequested, &app, &QCoreApplication::quit);

    // The browser sign-in; its settings follow the API origin, which the
    // local service's fake provider shares.
    ProxiedTokenEndpoint tokenEndpoint(plix::SystemClock::instance());
    BrowserSignIn browserSignIn({
        .clock = plix::SystemClock::instance(),
        .tokens = tokenEndpoint,
        .openBrowser = [&urlOpener](const QUrl &url) { return urlOpener.open(url.toString(QUrl::FullyEncoded)); },
        .showMainWindow = [shown = QPointer<MainWindow>(window.get())] {
            if (shown)
                shown->showMainWindow();
        },
        .settings = [] { return buildSignInSettings(plix::resolveApiBaseUrl()); },
    });
    services.signIn = &browserSignIn;
    CommandSignInHost signInHost(dispatcher);
    QObject::connect(&instance, &SingleInstance::showRequested, window.get(), &MainWindow::showMainWindow);
    NotifySetup notifySetup(*window, services, config.bundleIdentifier);

    // The client's core objects and stores, built once, after the first frame
    // and before the client's root page. Links that come meanwhile wait.
    std::unique_ptr<plix::app::AppRoot> appRoot;
    QStringList waitingLinks;
    if (link)
        waitingLinks << *link;
    QObject::connect(&instance, &SingleInstance::linkRequested, &app, [&](const QString &requested) {
        if (appRoot)
            appRoot->openDeepLink(requested);
        else
            waitingLinks << requested;
    });
    // The TLS backend loads once the client's first screen is drawn: its
    // library loading holds the dynamic loader's lock, which every thread
    // started meanwhile waits for, and that screen starts several (the HTTP
    // thread, the pool's). The realtime socket waits for it.
    plix::TlsBackend::instance().setLoadOnDemand(false);
    auto *firstScreen =
        new FirstScreenWatch(*window->view(), plix::SystemClock::instance(), kFirstScreenFallbackMs, window.get());
    QObject::connect(firstScreen, &FirstScreenWatch::shown, &app,
                     [] { plix::TlsBackend::instance().loadInBackground(*QThreadPool::globalInstance()); });
    // What start-up and later large loads freed goes back once they settle.
    IdleMemoryRelease memoryRelease(plix::SystemClock::instance(), systemProcessMemory());
    QObject::connect(firstScreen, &FirstScreenWatch::shown, &app, [&memoryRelease] { memoryRelease.workEnded(); });
    // Reading the system's certificates leaves much behind. The watch goes
    // with the window, before the release.
    QObject::connect(&plix::TlsBackend::instance(), &plix::TlsBackend::loaded, firstScreen,
                     [&memoryRelease] { memoryRelease.workEnded(); });

    const auto startClient = [&] {
        appRoot = std::make_unique<plix::app::AppRoot>(plix::app::AppRootOptions{
            .profileDir = launch.options.profileDir,
            .readAsset = [assets = context.assets](const QString &path) -> std::optional<QByteArray> {
                auto served = assets->serve(path);
                if (!served || served->path != path)
                    return std::nullopt;
                return std::move(served->asset.body);
            },
            .addresses = launch.options.addresses,
            .market = config.market,
            .browserSignIn = &signInHost,
            .urlLauncher = &urlLauncher,
        });
        feedWindowActivity(*window, *appRoot);
        QObject::connect(appRoot.get(), &plix::app::AppRoot::heavyWorkEnded, &app,
                         [&memoryRelease] { memoryRelease.workEnded(); });
        notifySetup.attach(*appRoot);
        QObject::connect(&appRoot->shell(), &plix::app::AppShell::changed, firstScreen, [&] {
            if (appRoot->shell().phase() == plix::app::AppShell::Phase::Ready)
                firstScreen->markReady();
        });
        appRoot->start();
        for (const QString &waiting : std::exchange(waitingLinks, {}))
            appRoot->openDeepLink(waiting);
        window->load(context.rootPage);
    };

    // Nothing that can wait runs before the first frame, which shows the
    // start page: it needs nothing of the client's.
    DesktopCapsDetector capsDetector;
    QObject::connect(&capsDetector, &DesktopCapsDetector::detected, bridge.get(), &ShellBridge::setCapabilities);
    QObject::connect(&capsDetector, &DesktopCapsDetector::detected, &notifySetup, &NotifySetup::apply);
    // Asking the desktop takes a connection to the session bus: after the
    // first screen too.
    QObject::connect(firstScreen, &FirstScreenWatch::shown, &capsDetector, &DesktopCapsDetector::start);
    QObject::connect(window.get(), &MainWindow::firstFrameSwapped, &capsDetector, [&] {
        qCInfo(lcShell) << "first frame after" << sinceStart.elapsed() << "ms";
        // The font database fills on the pool (the longest of these, first)
        // and the client's pages compile on the loader thread while the
        // composition root is built.
        warmUpFontsInBackground();
        plix::app::registerAppQmlTypes();
        warmUpPages(window->engine(), context.warmPages);
        startClient();
        setWindowIconInBackground(window->view(), windowIconFiles());
    });
    window->load(context.startPage);

    const int status = app.exec();
    // Pages first, so no promise outlives its engine.
    window.reset();
    bridge.reset();
    appRoot.reset();
    qCInfo(lcShell) << "quit";
    return status;
}

} // namespace plix::shell
