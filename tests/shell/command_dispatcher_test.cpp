// The native command table: every command with good, missing and ill-typed
// arguments, with and without the tray and sign-in state registered.
#include "shell/commands/desktop_sign_in.h"
#include "shell/commands/shell_commands.h"
#include "shell/commands/tray_commands.h"

#include "support/await.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using plix::shell::CallContext;
using plix::shell::CommandDispatcher;
using plix::shell::CommandError;
using plix::shell::ShellServices;

namespace {

// Records every call as "name(args)".
class RecordingTray final : public plix::shell::TrayCommands {
public:
    QStringList calls;
    // Begins as JSON null, so preview() answers null until a payload has been set.
    QJsonValue stored{QJsonValue::Null};
    void setAlert(bool alert) override { calls << u"setAlert(%1)"_s.arg(alert ? u"true" : u"false"); }
    void setPreview(const QJsonValue &payload) override {
        stored = payload;
        calls << u"setPreview"_s;
    }
    // Reading is not recorded in calls, which is why the get_tray_preview row expects no tray
    // call.
    QJsonValue preview() const override { return stored; }
    // arg() writes a double in its short form, so 264.0 is recorded as 264 and 120.5 stays 120.5.
    // The expected texts in the table rely on this.
    void previewReady(double w, double h) override { calls << u"previewReady(%1,%2)"_s.arg(w).arg(h); }
    void previewMouse(bool inside) override { calls << u"previewMouse(%1)"_s.arg(inside ? u"true" : u"false"); }
    void previewOpen(const QString &id, const QString &type) override {
        calls << u"previewOpen(%1,%2)"_s.arg(id, type);
    }
    void previewIgnore() override { calls << u"previewIgnore"_s; }
};

// Stands in for the browser sign-in with a fixed token. Tests switch isConfigured and count
// cancels to see which calls got through.
class FakeSignIn final : public plix::shell::DesktopSignIn {
public:
    bool isConfigured = true;
    int cancels = 0;
    bool configured(const CallContext &) const override { return isConfigured; }
    // co_return makes this a coroutine although nothing is awaited, so the token is there without
    // any outside event.
    QCoro::Task<QString> login(CallContext) override { co_return u"id-token"_s; }
    void cancel(const CallContext &) override { ++cancels; }
};

// Text that does not parse gives an empty object without an error, so the literals passed in must
// be valid JSON.
QJsonObject json(const char *text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Either result or error is filled, depending on ok; the other keeps its default.
struct Outcome {
    bool ok = false;
    QJsonValue result;
    QString error;
};

// Runs the command to its end and turns a CommandError into an Outcome, so tests can compare
// failures like results. Any other exception passes through and fails the test. The default window
// is main, the one from which the sign-in commands are accepted.
Outcome call(const CommandDispatcher &dispatcher, const QString &name, const QJsonObject &args,
             const QString &window = u"main"_s) {
    try {
        return {true, plix::test::await(dispatcher.invoke(name, args, CallContext{window})), {}};
    } catch (const CommandError &error) {
        return {false, {}, error.message()};
    }
}

// The rejection need only be part of the error message, so some rows give the full text and others
// just the telling piece. The tray call must match in full.
struct ArgCase {
    const char *command;
    const char *args;        // JSON object
    const char *rejection;   // empty: accepted
    const char *trayCall;    // what the registered tray saw; empty: nothing
};

// Good, missing and ill-typed arguments for each command.
const ArgCase kArgCases[] = {
    {"set_tray_alert", R"({"alert": true})", "", "setAlert(true)"},
    {"set_tray_alert", R"({})", "invalid args `alert` for command `set_tray_alert`: command set_tray_alert missing required key alert", ""},
    {"set_tray_alert", R"({"alert": "yes"})", "invalid args `alert` for command `set_tray_alert`: expected a boolean", ""},
    {"set_tray_alert", R"({"alert": 1})", "expected a boolean", ""},
    {"set_tray_preview", R"({"payload": {"items": []}})", "", "setPreview"},
    {"set_tray_preview", R"({"payload": null})", "", "setPreview"},
    {"set_tray_preview", R"({})", "missing required key payload", ""},
    {"get_tray_preview", R"({})", "", ""},
    {"tray_preview_ready", R"({"width": 264, "height": 120.5})", "", "previewReady(264,120.5)"},
    {"tray_preview_ready", R"({"width": 264})", "invalid args `height` for command `tray_preview_ready`", ""},
    {"tray_preview_ready", R"({"width": "264", "height": 120})", "invalid args `width` for command `tray_preview_ready`: expected a number", ""},
    {"tray_preview_mouse", R"({"inside": false})", "", "previewMouse(false)"},
    {"tray_preview_mouse", R"({})", "invalid args `inside` for command `tray_preview_mouse`", ""},
    {"tray_preview_mouse", R"({"inside": null})", "expected a boolean", ""},
    {"tray_preview_open", R"({"conversationId": "c1", "conversationType": "GROUP"})", "", "previewOpen(c1,GROUP)"},
    {"tray_preview_open", R"({"conversationId": "c1"})", "invalid args `conversationType` for command `tray_preview_open`", ""},
    {"tray_preview_open", R"({"conversationId": 5, "conversationType": "GROUP"})", "invalid args `conversationId` for command `tray_preview_open`: expected a string", ""},
    {"tray_preview_ignore", R"({})", "", "previewIgnore"},
    {"show_desktop_toast", R"({"title": "t", "body": "b", "conversationId": "c", "conversationType": null})", "", ""},
    {"show_desktop_toast", R"({"title": "t", "body": "b"})", "", ""},
    {"show_desktop_toast", R"({"body": "b"})", "invalid args `title` for command `show_desktop_toast`", ""},
    {"show_desktop_toast", R"({"title": "t", "body": "b", "conversationId": 3})", "invalid args `conversationId` for command `show_desktop_toast`: expected a string or null", ""},
    {"desktop_google_auth_status", R"({})", "", ""},
    {"desktop_google_cancel", R"({})", "", ""},
};

class CommandDispatcherTest : public ::testing::Test {
protected:
    // The commands are added once, but tests change services afterwards and expect the next call
    // to notice. The dispatcher must therefore keep looking at this object and not at a copy of
    // it.
    void SetUp() override { plix::shell::addShellCommands(dispatcher, services); }
    // Declared before the dispatcher, so it is still there when the dispatcher is destroyed.
    ShellServices services{.signInMarket = true};
    CommandDispatcher dispatcher;
    RecordingTray tray;
    FakeSignIn signIn;
};

TEST_F(CommandDispatcherTest, ChecksEveryArgumentBeforeRunning) {
    // Only the tray is registered; the two sign-in rows must be accepted without a sign-in object.
    services.tray = &tray;
    for (const auto &c : kArgCases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args);
        // The tray is shared by all rows, so it is emptied to leave just the calls of the current
        // one.
        tray.calls.clear();
        const Outcome outcome = call(dispatcher, QString::fromUtf8(c.command), json(c.args));
        const QString rejection = QString::fromUtf8(c.rejection);
        EXPECT_EQ(outcome.ok, rejection.isEmpty()) << outcome.error.toStdString();
        if (!rejection.isEmpty()) {
            EXPECT_TRUE(outcome.error.contains(rejection)) << outcome.error.toStdString();
        }
        // Each rejected row has an empty trayCall, so this also shows that a command with a bad
        // argument never reached the tray.
        const QStringList expected = *c.trayCall ? QStringList{QString::fromUtf8(c.trayCall)} : QStringList{};
        EXPECT_EQ(tray.calls, expected);
    }
}

TEST_F(CommandDispatcherTest, TrayCommandsAnswerNullWithoutTheTray) {
    for (const auto &c : kArgCases) {
        // Leaves the accepted rows whose command has "tray" in its name. Rejected rows are covered
        // above, and the toast and sign-in commands do not depend on the tray.
        if (*c.rejection || !QByteArray(c.command).contains("tray"))
            continue;
        SCOPED_TRACE(c.command);
        const Outcome outcome = call(dispatcher, QString::fromUtf8(c.command), json(c.args));
        ASSERT_TRUE(outcome.ok);
        EXPECT_TRUE(outcome.result.isNull());
    }
    // Registered later, the tray takes effect at once; the stored payload comes back.
    services.tray = &tray;
    EXPECT_TRUE(call(dispatcher, u"set_tray_preview"_s, json(R"({"payload": {"n": 2}})")).ok);
    // What comes back is the value of payload alone, {"n": 2}, without the argument object around
    // it.
    EXPECT_EQ(call(dispatcher, u"get_tray_preview"_s, {}).result, QJsonValue(json(R"({"n": 2})")));
}

TEST_F(CommandDispatcherTest, NamesAreExactAndCaseSensitive) {
    // The first two differ from a real command only in case or by a trailing space, and the
    // arguments would suit that command, so the name alone is to blame for the failure.
    for (const auto &name : {u"Set_Tray_Alert"_s, u"set_tray_alert "_s, u"open_url"_s, u""_s}) {
        const Outcome outcome = call(dispatcher, name, json(R"({"alert": true})"));
        EXPECT_FALSE(outcome.ok);
        // The message repeats the name unchanged, trailing space included.
        EXPECT_EQ(outcome.error, u"command %1 not found"_s.arg(name));
    }
}

TEST_F(CommandDispatcherTest, ToastIsAcceptedAndDiscarded) {
    services.tray = &tray;
    const Outcome outcome = call(dispatcher, u"show_desktop_toast"_s, json(R"({"title": "t", "body": "b"})"));
    ASSERT_TRUE(outcome.ok);
    EXPECT_TRUE(outcome.result.isNull());
    // The tray is registered here, so the empty list shows that the toast is not passed on to it.
    EXPECT_TRUE(tray.calls.isEmpty());
}

// Sign-in commands: the caller window, the market and the sign-in state.
TEST_F(CommandDispatcherTest, SignInCommandsWithoutTheirState) {
    // Window and market are both right here; only the sign-in object is missing. Status still
    // answers, login fails, and cancel succeeds with null as there is nothing to stop.
    const QJsonValue notConfigured(json(R"({"configured": false})"));
    EXPECT_EQ(call(dispatcher, u"desktop_google_auth_status"_s, {}).result, notConfigured);
    EXPECT_EQ(call(dispatcher, u"desktop_google_login"_s, {}).error, u"not_configured"_s);
    EXPECT_TRUE(call(dispatcher, u"desktop_google_cancel"_s, {}).result.isNull());

    // From another window, or in a build without the browser sign-in.
    for (const bool otherWindow : {true, false}) {
        // One flag drives both settings so that just one condition is wrong at a time: true means
        // market on but the tray-preview window, false means the main window but market off.
        services.signInMarket = otherWindow;
        const QString window = otherWindow ? u"tray-preview"_s : u"main"_s;
        EXPECT_EQ(call(dispatcher, u"desktop_google_auth_status"_s, {}, window).result, notConfigured);
        // No sign-in object is registered here either, yet the error is unavailable and not
        // not_configured, so window and market are checked first.
        EXPECT_EQ(call(dispatcher, u"desktop_google_login"_s, {}, window).error, u"unavailable"_s);
        EXPECT_EQ(call(dispatcher, u"desktop_google_cancel"_s, {}, window).error, u"unavailable"_s);
    }
}

TEST_F(CommandDispatcherTest, SignInCommandsReachTheSignIn) {
    services.signIn = &signIn;
    EXPECT_EQ(call(dispatcher, u"desktop_google_auth_status"_s, {}).result, QJsonValue(json(R"({"configured": true})")));
    EXPECT_EQ(call(dispatcher, u"desktop_google_login"_s, {}).result, QJsonValue(u"id-token"_s));
    EXPECT_TRUE(call(dispatcher, u"desktop_google_cancel"_s, {}).ok);
    EXPECT_EQ(signIn.cancels, 1);
    EXPECT_EQ(call(dispatcher, u"desktop_google_cancel"_s, {}, u"tray-preview"_s).error, u"unavailable"_s);
    // The refused call from the other window did not reach the sign-in: the count is still 1.
    EXPECT_EQ(signIn.cancels, 1);
    // Changed after earlier calls succeeded, so login has to ask for this state each time. The
    // error is the same as with no sign-in object at all.
    signIn.isConfigured = false;
    EXPECT_EQ(call(dispatcher, u"desktop_google_login"_s, {}).error, u"not_configured"_s);
}

} // namespace
