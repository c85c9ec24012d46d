/*
 * Fills the dispatcher with the tray, toast and browser sign-in commands. Handlers that need a
 * service hold a reference to the services object and look at its members on each call, so that
 * object must outlive the dispatcher's use of them. A missing tray makes tray commands answer
 * null, whereas sign-in is limited to the main window and reports what is lacking with short
 * codes. The argument lists given here are what the dispatcher enforces before a handler runs.
 */
#include "shell/commands/shell_commands.h"

#include "shell/commands/desktop_sign_in.h"
#include "shell/commands/tray_commands.h"

#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace plix::shell {

namespace {

using Args = QJsonObject;

// A tray command: runs `body` when the tray is set up, answers null either way.
Command trayCommand(QString name, std::vector<ArgSpec> args, const ShellServices &services,
                    std::function<void(TrayCommands &, const Args &)> body) {
    // The fields are positional: name, arguments, run, then an empty runAsync, which makes this a
    // synchronous command.
    return {std::move(name), std::move(args),
            [&services, body = std::move(body)](const Args &a, const CallContext &) {
                // Tested at call time, so a tray set up after registration is still used.
                if (services.tray)
                    body(*services.tray, a);
                return QJsonValue(QJsonValue::Null);
            },
            {}};
}

bool isMainWindow(const CallContext &context) {
    return context.windowLabel == kMainWindowLabel;
}

// Being a coroutine, it takes the context by value, as the caller's copy may be gone after a
// suspension. The services are only pointed to and must stay alive until the login ends.
QCoro::Task<QJsonValue> googleLogin(const ShellServices *services, CallContext context) {
    // This gate comes first, so another window gets "unavailable" whether or not sign-in is
    // configured.
    if (!isMainWindow(context) || !services->signInMarket)
        throw CommandError(u"unavailable"_s);
    // The null test must come before the call to configured.
    if (!services->signIn || !services->signIn->configured(context))
        throw CommandError(u"not_configured"_s);
    co_return QJsonValue(co_await services->signIn->login(std::move(context)));
}

} // namespace

void addShellCommands(CommandDispatcher &dispatcher, const ShellServices &services) {
    using enum ArgType;
    // toBool would turn a missing or ill-typed value into false, but the dispatcher has already
    // rejected those.
    dispatcher.add(trayCommand(u"set_tray_alert"_s, {{u"alert"_s, Boolean}}, services,
                               [](TrayCommands &t, const Args &a) { t.setAlert(a[u"alert"].toBool()); }));
    // The payload's form is left open: null passes, but omitting the key is an error.
    dispatcher.add(trayCommand(u"set_tray_preview"_s, {{u"payload"_s, Any}}, services,
                               [](TrayCommands &t, const Args &a) { t.setPreview(a[u"payload"]); }));
    // Registered directly because trayCommand discards results, while this one returns the stored
    // preview.
    dispatcher.add({u"get_tray_preview"_s, {}, [&services](const Args &, const CallContext &) {
                        return services.tray ? services.tray->preview() : QJsonValue(QJsonValue::Null);
                    }, {}});
    // Both sizes are required JSON numbers and are passed on as doubles, without rounding.
    dispatcher.add(trayCommand(u"tray_preview_ready"_s, {{u"width"_s, Number}, {u"height"_s, Number}}, services,
                               [](TrayCommands &t, const Args &a) {
                                   t.previewReady(a[u"width"].toDouble(), a[u"height"].toDouble());
                               }));
    dispatcher.add(trayCommand(u"tray_preview_mouse"_s, {{u"inside"_s, Boolean}}, services,
                               [](TrayCommands &t, const Args &a) { t.previewMouse(a[u"inside"].toBool()); }));
    dispatcher.add(trayCommand(u"tray_preview_open"_s,
                               {{u"conversationId"_s, String}, {u"conversationType"_s, String}}, services,
                               [](TrayCommands &t, const Args &a) {
                                   t.previewOpen(a[u"conversationId"].toString(), a[u"conversationType"].toString());
                               }));
    dispatcher.add(trayCommand(u"tray_preview_ignore"_s, {}, services,
                               [](TrayCommands &t, const Args &) { t.previewIgnore(); }));
    // The system notification is the toast on this desktop.
    dispatcher.add({u"show_desktop_toast"_s,
                    {{u"title"_s, String},
                     {u"body"_s, String},
                     {u"conversationId"_s, NullableString},
                     {u"conversationType"_s, NullableString}},
                    [](const Args &, const CallContext &) { return QJsonValue(QJsonValue::Null); },
                    {}});
    // The empty third field is run, so this command is asynchronous. The lambda is not itself a
    // coroutine: it passes everything it needs to googleLogin, whose frame then does not depend on
    // the lambda's captures.
    dispatcher.add({u"desktop_google_login"_s, {}, {}, [&services](QJsonObject, CallContext context) {
                        return googleLogin(&services, std::move(context));
                    }});
    dispatcher.add({u"desktop_google_cancel"_s, {}, [&services](const Args &, const CallContext &context) {
                        if (!isMainWindow(context) || !services.signInMarket)
                            throw CommandError(u"unavailable"_s);
                        // Unlike login, a missing sign-in service is no error here: there is
                        // nothing to cancel and the answer is null.
                        if (services.signIn)
                            services.signIn->cancel(context);
                        return QJsonValue(QJsonValue::Null);
                    }, {}});
    // Where login would throw, this answers {configured: false}, so a page can ask from any window
    // without handling a rejection for the wrong window or market.
    dispatcher.add({u"desktop_google_auth_status"_s, {}, [&services](const Args &, const CallContext &context) {
                        // The order matters: signIn is tested for null before configured is called
                        // on it.
                        const bool configured = isMainWindow(context) && services.signInMarket && services.signIn &&
                                                services.signIn->configured(context);
                        return QJsonValue(QJsonObject{{u"configured"_s, configured}});
                    }, {}});
}

} // namespace plix::shell
