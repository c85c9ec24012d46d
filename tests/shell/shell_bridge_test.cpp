// The page side of the bridge: promises from invoke, events through listen,
// and the shell marker, driven from real QML.
#include "shell/app_config.h"
#include "shell/bridge/shell_bridge.h"
#include "shell/bridge/shell_events.h"
#include "shell/commands/shell_commands.h"
#include "shell/url_opener.h"

#include "support/await.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace plix::shell;

namespace {

// The members build on one another, so their order matters: bridge takes the engine, dispatcher,
// events and opener declared above it, and page comes last so that it is destroyed before the
// engine that created it.
class ShellBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        addShellCommands(dispatcher, services);
        ShellBridge::registerQmlModule();
    }

    // Runs `script` (a function body with `shell` and `out`) in a page and
    // waits until it sets out.done.
    QVariantMap runPage(const QString &script) {
        QQmlComponent component(&engine);
        // The script fills the local `o` and publishes it with `out = o`. Until then `out` is an
        // empty object, `done` reads as false and the wait below goes on.
        component.setData(u"import QtQuick\nimport Plix.Shell\nQtObject {\n"
                          "  property var out: ({})\n"
                          "  Component.onCompleted: { var shell = DesktopShell; var o = {};\n%1\n }\n}"_s
                              .arg(script)
                              .toUtf8(),
                          QUrl(u"file:///test.qml"_s));
        // The page is kept in a member because tests go on using it after runPage returns, to read
        // `out` again or to call a function stored in it.
        page.reset(component.create());
        EXPECT_TRUE(page) << component.errorString().toStdString();
        if (!page)
            return {};
        EXPECT_TRUE(plix::test::waitUntil([&] { return out().value(u"done"_s).toBool(); }, 5000));
        return out();
    }
    // Converts the page's object afresh on each call, so a test sees what listeners have added
    // since the last look.
    QVariantMap out() const { return page->property("out").value<QJSValue>().toVariant().toMap(); }

    ShellServices services;
    CommandDispatcher dispatcher;
    ShellEvents events;
    int opened = 0;
    UrlOpener opener{[this](const QUrl &) { return ++opened, true; }};
    QQmlEngine engine;
    ShellBridge bridge{&engine, u"main"_s, dispatcher, events, opener, appConfig()};
    std::unique_ptr<QObject> page;
};

TEST_F(ShellBridgeTest, InvokeResolvesAndRejects) {
    // One chain covers three outcomes. The status call resolves, the mouse command without its
    // `inside` argument rejects and skips to the first catch, and the unknown command returned
    // from there rejects into the second. Only that last handler sets `done`, so a call that
    // wrongly resolves shows up as a timeout.
    const auto result = runPage(uR"(
        o.marker = shell.isDesktopShell; o.version = shell.appVersion;
        shell.invoke("desktop_google_auth_status").then(function (r) {
            o.status = r.configured;
            return shell.invoke("tray_preview_mouse", {});
        }).catch(function (e) {
            o.rejection = e;
            return shell.invoke("nope", {});
        }).catch(function (e) { o.unknown = e; o.done = true; out = o; });
    )"_s);
    EXPECT_EQ(result.value(u"marker"_s), QVariant(true));
    EXPECT_EQ(result.value(u"version"_s), QVariant(u"1.11.1"_s));
    EXPECT_EQ(result.value(u"status"_s), QVariant(false));
    EXPECT_TRUE(result.value(u"rejection"_s).toString().contains(u"`inside`"_s));
    EXPECT_EQ(result.value(u"unknown"_s), QVariant(u"command nope not found"_s));
}

TEST_F(ShellBridgeTest, ArgumentsMustBeAnObject) {
    const auto result = runPage(uR"(
        shell.invoke("set_tray_alert", [true]).catch(function (e) { o.error = e; o.done = true; out = o; });
    )"_s);
    EXPECT_TRUE(result.value(u"error"_s).toString().contains(u"expected an object"_s));
}

TEST_F(ShellBridgeTest, ListenDeliversUntilUnlistened) {
    // `done` is set when listen's promise resolves, so the subscription is in place before the
    // events below are sent.
    runPage(uR"(
        o.seen = [];
        shell.listen("tray://open-conversation", function (e) { o.seen.push(e.payload.conversationId); out = o; })
            .then(function (unlisten) { o.unlisten = unlisten; o.done = true; out = o; });
    )"_s);
    // Only the first event fits: the second has another name, and the third is addressed to
    // `tray-preview` while this bridge was created as `main`.
    events.emitToAll(u"tray://open-conversation"_s, QJsonObject{{u"conversationId"_s, u"c1"_s}});
    events.emitToAll(u"tray-preview-data"_s, QJsonObject{{u"conversationId"_s, u"other"_s}});
    events.emitTo(u"tray-preview"_s, u"tray://open-conversation"_s, QJsonObject{{u"conversationId"_s, u"x"_s}});
    EXPECT_EQ(out().value(u"seen"_s).toStringList(), QStringList{u"c1"_s});

    // Goes through QJSValue instead of out(), since a function has to be called as a script value.
    page->property("out").value<QJSValue>().property(u"unlisten"_s).call();
    events.emitToAll(u"tray://open-conversation"_s, QJsonObject{{u"conversationId"_s, u"c2"_s}});
    EXPECT_EQ(out().value(u"seen"_s).toStringList(), QStringList{u"c1"_s});
}

TEST_F(ShellBridgeTest, OpensLinksThroughTheAllowList) {
    runPage(uR"(
        shell.openExternalUrl("https://example.test");
        shell.openExternalUrl("file:///etc/passwd");
        o.link = shell.openLink("mailto:a@example.test");
        o.internal = shell.openLink("/chat/group/1");
        o.done = true; out = o;
    )"_s);
    // The https and mailto addresses reach the opener, which makes two. The file address is
    // refused, and the internal path returns false without being launched.
    EXPECT_EQ(out().value(u"link"_s), QVariant(true));
    EXPECT_EQ(out().value(u"internal"_s), QVariant(false));
    EXPECT_EQ(opened, 2);
}

} // namespace
