/*
 * Builds the whole client inside the test process and drives it with synthetic mouse and key
 * events. One asset store feeds both the root's asset reader and the QML engine's network access,
 * and the root is started before the window loads its page. Lookups search the live visual tree of
 * that page, and the waiting methods repeat such a check until it holds or time runs out. Links
 * the client opens are recorded in openedUrls instead of leaving the process.
 */
#include "app_window.h"

#include "app/features/frame/frame_feature.h"
#include "app/features/frame/split_layout.h"
#include "app/root/qml_types.h"
#include "core/storage/file_secret_store.h"
#include "shell/app_config.h"
#include "shell/assets/asset_entry.h"
#include "shell/assets/compiled_pages.h"
#include "shell/window_activity_feed.h"
#include "support/await.h"

#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickView>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;

namespace plix::app::test {

AppWindow::AppWindow(const QString &profileDir, const QUrl &apiOrigin, Market market,
                     BrowserSignInHost *browserSignIn, Clock *clock) {
    auto store = std::make_shared<const shell::AssetStore>(
        std::make_unique<shell::EmbeddedAssetSource>(shell::embeddedAssets()));
    registerAppQmlTypes();
    opener_ = std::make_unique<shell::UrlOpener>([this](const QUrl &url) {
        openedUrls << url.toString();
        return true;
    });
    launcher_ = std::make_unique<shell::SystemUrlLauncher>(*opener_);
    root_ = std::make_unique<AppRoot>(AppRootOptions{
        .profileDir = profileDir,
        .readAsset = [store](const QString &path) -> std::optional<QByteArray> {
            auto served = store->serve(path);
            // An answer found under another path counts as missing, so the caller never gets a
            // different asset's bytes for the path it asked for.
            if (!served || served->path != path)
                return std::nullopt;
            return served->asset.body;
        },
        .addresses = {.apiBaseUrl = apiOrigin.toString(QUrl::StripTrailingSlash), .wsUrl = std::nullopt},
        .clock = clock,
        // No desktop secret service in the test run: the tokens' own file.
        .secrets = std::make_shared<FileSecretStore>(profileDir),
        .market = market,
        // Nor the machine's network state.
        .networkSource = NetworkWatch::Source::None,
        .browserSignIn = browserSignIn,
        .urlLauncher = launcher_.get(),
    });
    root_->start();

    assets_ = std::make_unique<shell::AssetNetworkFactory>(store);
    window_ = std::make_unique<shell::MainWindow>(shell::appConfig().mainWindow);
    shell::feedWindowActivity(*window_, *root_);
    // The engine takes its factory before any page is loaded and does not own it; assets_ must
    // therefore outlive the window.
    window_->engine()->setNetworkAccessManagerFactory(assets_.get());
    shell::ShellBridge::registerQmlModule();
    bridge_ = std::make_unique<shell::ShellBridge>(window_->engine(), u"main"_s, dispatcher_, events_, *opener_,
                                                   shell::appConfig());
    // The compiled-in pages, as the shell shows them.
    window_->load(*shell::compiledPageUrl(shell::kRootPage.toString()));
}

// Left to the member order, the bridge would go before the window. Here the pages go first, while
// the bridge and root they use still exist; the asset factory, launcher and opener follow as
// members afterwards.
AppWindow::~AppWindow() {
    // Pages first, as the shell does.
    window_.reset();
    bridge_.reset();
    root_.reset();
}

namespace {

// Delegates of repeaters have no QObject parent, so the search walks the
// visual tree.
QQuickItem *findItem(QQuickItem *item, const QString &objectName) {
    // Depth first, the item before its children: with several items of one name, such as repeated
    // rows, the first in child order wins. Hidden items are found too.
    if (item->objectName() == objectName)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItem(child, objectName))
            return found;
    }
    return nullptr;
}

} // namespace

QQuickItem *AppWindow::find(const QString &objectName) const {
    QQuickItem *top = window_->view()->rootObject();
    return top ? findItem(top, objectName) : nullptr;
}

QQuickItem *AppWindow::waitFor(const QString &objectName, int timeoutMs) const {
    QQuickItem *item = nullptr;
    plix::test::waitUntil(
        [&] {
            // Looked up afresh on each round, since the item may be created or replaced meanwhile.
            // An item that exists but stays hidden ends as nullptr.
            item = find(objectName);
            return item && item->isVisible();
        },
        timeoutMs);
    return item && item->isVisible() ? item : nullptr;
}

void AppWindow::click(QQuickItem *item) {
    // Item coordinates become window coordinates: an unscaled 80 by 20 item at scene position
    // (100, 40) is clicked at (140, 50). The item must not be null.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window_->view(), Qt::LeftButton, {}, centre.toPoint());
}

void AppWindow::type(const QString &text) {
    // One key click per character, converted to Latin-1, so text outside that set can't be entered
    // this way.
    for (const QChar c : text)
        QTest::keyClick(window_->view(), c.toLatin1());
}

void AppWindow::pressEnter() {
    QTest::keyClick(window_->view(), Qt::Key_Return);
}

bool AppWindow::signInByEmail(const QString &email, const QString &code) {
    QQuickItem *start = waitFor(u"continueWithEmail"_s);
    if (!start)
        return false;
    click(start);
    if (!waitFor(u"emailField"_s))
        return false;
    type(email);
    pressEnter();
    if (!waitFor(u"codeField"_s))
        return false;
    // No Enter follows the code: the screen has to submit it by itself once it is typed.
    type(code);
    return waitFor(u"inboxList"_s, 15'000) != nullptr;
}

bool AppWindow::resize(int width, int height) {
    window_->view()->resize(width, height);
    return settleLayout();
}

bool AppWindow::settleLayout() {
    QQuickWindow *view = window_->view();
    const SplitLayout &split = root_->feature<FrameFeature>().split();
    if (!plix::test::waitUntil([&] { return split.state() == SplitLayout::resolve(view->width(), view->height()); }))
        return false;
    // The spy starts only after the split state matches the window size, so frames drawn with the
    // old layout don't count.
    QSignalSpy frames(view, &QQuickWindow::frameSwapped);
    view->update(); // its polish runs after the layout's change
    return plix::test::waitUntil([&] { return !frames.isEmpty(); });
}

bool AppWindow::grab(const QString &file) {
    QCoreApplication::processEvents();
    return window_->view()->grabWindow().save(file);
}

} // namespace plix::app::test
