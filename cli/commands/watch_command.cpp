/*
 * Holds a realtime connection open and prints a line for each event it subscribes to and each
 * status change. printEvents registers the handlers, and runWatch owns the manager, the timers and
 * the signal hook. The end of the run is a single Deferred: a stop signal or the deadline resolves
 * it with 0, and the loss of the session rejects it. Handlers are registered before the connection
 * is opened, and the order of the locals in runWatch sets the order of the teardown.
 */
#include "cli/cli_core.h"
#include "cli/cli_output.h"
#include "cli/command_line.h"
#include "cli/commands/command.h"
#include "cli/commands/session_check.h"
#include "cli/stop_signals.h"
#include "cli/watch_lines.h"
#include "core/async/deferred.h"
#include "core/im/im_outbox_event.h"
#include "core/realtime/app_realtime_client.h"
#include "core/realtime/realtime_events.h"
#include "core/realtime/realtime_manager.h"
#include "core/realtime/session_token_source.h"
#include "core/reminders/reminder_updates.h"
#include "core/schema/schema.h"
#include "core/session/auth_controller.h"
#include "core/time/clock.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QPointer>

#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace plix::cli {

namespace {

// While the line is not ready, the client checks its list (and with it the
// session) this often; an expired access token is refreshed on the way and
// the fresh token reconnects the line.
constexpr qint64 kNotReadyCheckMs = 15'000;
// Longer than anyone watches; keeps the timer's milliseconds in range.
constexpr double kMaxWatchSeconds = 365.0 * 24 * 3600;

// The events printed with their name and, when their data names one, the
// conversation. "im.outbox" has its own line; the three signal events are
// printed by name alone, as they carry nothing worth a line.
constexpr QStringView kNamedEvents[] = {
    WS_EVENT_CARD_CHANGED,           WS_EVENT_DOCK_GROUP_REQUEST_UPDATED, WS_EVENT_NOTEBOOK_UPDATED,
    BIG_OCTOPUS_CHANGED,             WS_EVENT_AGENT_ACTIVITY_UPDATED,     WS_EVENT_GAME_CHANNEL_EVENT,
    WS_EVENT_GAME_SESSION_CHANGED,   WS_EVENT_GAME_CHANNEL_APPEND,        WS_EVENT_GAME_PRESENCE_CHANGED,
    WS_EVENT_MINI_APP_PINS_CHANGED,  WS_EVENT_APP_DATA_CHANGED,           WS_EVENT_CALENDAR_CHANGED,
    WS_EVENT_PRIVACY_CHANGED,        WS_EVENT_ISLAND_PRIVACY_CHANGED,     WS_EVENT_ISLAND_PINS_CHANGED,
};
constexpr QStringView kSignalEvents[] = {
    WS_EVENT_FRIEND_REQUEST_UPDATED,
    WS_EVENT_DESKTOP_PRESENCE_UPDATED,
    WS_EVENT_DOCK_NOTIFICATION_UPDATED,
};

using Printer = std::function<void(const WatchLine &)>;

struct WatchOptions {
    // Left unset without --for, in which case no deadline timer is created and the watch runs
    // until something else ends it.
    std::optional<qint64> forMs;
    bool showText = false;
};

WatchOptions readWatchOptions(const QCommandLineParser &parser) {
    WatchOptions options;
    options.showText = parser.isSet(u"show-text"_s);
    if (parser.isSet(u"for"_s)) {
        bool ok = false;
        const double seconds = parser.value(u"for"_s).toDouble(&ok);
        if (!ok || !std::isfinite(seconds) || seconds <= 0 || seconds > kMaxWatchSeconds)
            throw UsageError(u"--for needs a number of seconds above 0"_s);
        // Rounds to whole milliseconds but never down to zero: 1.5 becomes 1500, while 0.0004
        // would round to 0 and is raised to 1.
        options.forMs = std::max<qint64>(1, qint64(std::llround(seconds * 1000)));
    }
    return options;
}

// Each handler holds its own copy of the printer, since handlers stay registered after this
// function has returned. The caller keeps the returned subscriptions for as long as it wants the
// lines.
std::vector<Subscription> printEvents(RealtimeManager &manager, const Printer &print, bool showText) {
    std::vector<Subscription> subscriptions;
    const auto on = [&](QStringView event, RealtimeEventHandler handler) {
        subscriptions.push_back(manager.onEvent(event.toString(), std::move(handler)));
    };
    on(WS_EVENT_IM_OUTBOX, [print, showText](const QJsonValue &data, const WsEnvelope &) {
        // A ValidationError is caught per event, so one malformed record is skipped and the watch
        // goes on.
        try {
            print(outboxLine(readImOutboxEvent(data), showText));
        } catch (const ValidationError &) {
            // Not a record: nothing the client would act on.
        }
    });
    // Every reminder: the handlers know its conversation.
    on(WS_EVENT_REMINDER_UPDATED, forwardedReminderUpdates([](const QString &) { return true; },
                                                           [print](const QJsonValue &data, const WsEnvelope &) {
                                                               print(eventLine(WS_EVENT_REMINDER_UPDATED.toString(),
                                                                               data));
                                                           }));
    for (const QStringView event : kNamedEvents) {
        // The name is captured as an owned QString and printed from there, so the handler doesn't
        // depend on the loop variable.
        on(event, [print, name = event.toString()](const QJsonValue &data, const WsEnvelope &) {
            print(eventLine(name, data));
        });
    }
    // These lines never vary with the data, so each is built once at registration and printed
    // again on every event.
    for (const QStringView event : kSignalEvents)
        on(event, [print, line = eventLine(event.toString())](const QJsonValue &, const WsEnvelope &) { print(line); });
    return subscriptions;
}

// The timer that starts this doesn't await it, so a check may still be running when runWatch has
// ended. Both parameters are therefore held by value: the QPointer turns null if the controller is
// destroyed, and the shared flag lives as long as its last holder.
QCoro::Task<> checkQuietly(QPointer<AuthController> auth, std::shared_ptr<bool> busy) {
    // A tick that arrives while the previous check is still waiting does nothing, so slow checks
    // don't pile up.
    if (!auth || *busy)
        co_return;
    *busy = true;
    // Failures are swallowed so that the flag is cleared below; otherwise one failed check would
    // block the later ones.
    try {
        auto checking = auth->refreshSpaces();
        co_await std::move(checking);
    } catch (const std::exception &) {
        // The next check tries again; the line keeps reconnecting meanwhile.
    }
    *busy = false;
}

// Runs its function when the scope ends, whether by return or by exception. An empty function is
// skipped, because calling one would throw from a destructor.
struct OnExit {
    std::function<void()> run;
    ~OnExit() {
        if (run)
            run();
    }
};

QCoro::Task<int> runWatch(CliCore &core, CliOutput &output, WatchOptions options) {
    AuthController &auth = core.auth();
    // Checked before anything is connected: without a usable session this throws and no line is
    // opened.
    co_await checkedSession(auth);
    Clock &clock = core.clock();
    const Printer print = [&output](const WatchLine &line) {
        if (output.json())
            output.object(line.json);
        else
            output.line(line.text);
    };

    // The handlers below capture copies of this and settle it; the copies share one outcome, which
    // the last line of the function awaits.
    Deferred<int> done;
    // Declared before the manager, which holds a pointer to it, so that it is destroyed after the
    // manager.
    SessionTokenSource tokens(auth);
    RealtimeManagerDeps deps;
    deps.clock = &clock;
    deps.tokens = &tokens;
    deps.createClient = [&clock, &tokens](RealtimeClientCallbacks callbacks) {
        AppRealtimeEnvironment environment;
        environment.clock = &clock;
        environment.tokens = &tokens;
        return createAppRealtimeClient(environment, std::move(callbacks));
    };
    RealtimeManager manager(std::move(deps));
    // Subscribed before connect(), so the first status changes and events are printed too.
    std::vector<Subscription> subscriptions = printEvents(manager, print, options.showText);
    subscriptions.push_back(manager.subscribeStatus([print](RealtimeStatus status) { print(statusLine(status)); }));

    // A change that still carries a session, such as a refreshed token, leaves the watch running.
    // Returning nullopt gives the controller no task to wait for.
    const OnExit unsubscribeSession{auth.subscribeSession(
        [done](const SessionChange &change) mutable -> std::optional<QCoro::Task<>> {
            if (!change.session)
                done.reject(NotSignedInError(u"the service ended the session; sign in again (run: plix-cli login)"_s));
            return std::nullopt;
        })};

    StopSignals stop;
    QObject::connect(&stop, &StopSignals::stopRequested, &stop, [done]() mutable { done.resolve(0); });
    std::unique_ptr<Timer> deadline;
    // The time starts here, so what the session check above took doesn't count towards --for.
    if (options.forMs) {
        deadline = clock.createTimer();
        QObject::connect(deadline.get(), &Timer::timeout, deadline.get(), [done]() mutable { done.resolve(0); });
        deadline->start(*options.forMs);
    }
    const std::unique_ptr<Timer> notReadyCheck = clock.createTimer();
    notReadyCheck->setSingleShot(false);
    // The busy flag is created once with the lambda and shared by its ticks. The manager is
    // captured by reference, which holds because this timer is declared after it and destroyed
    // first.
    QObject::connect(notReadyCheck.get(), &Timer::timeout, notReadyCheck.get(),
                     [&manager, auth = QPointer(&auth), busy = std::make_shared<bool>(false)] {
                         if (manager.getStatus() != RealtimeStatus::Ready)
                             checkQuietly(auth, busy);
                     });
    notReadyCheck->start(kNotReadyCheckMs);

    // Declared last so that it runs first on the way out: the line is closed while the
    // subscriptions, timers and token source still exist, also when the wait below throws.
    const OnExit closeLine{[&manager] { manager.close(); }};
    manager.connect();
    // A resolved value becomes the exit status; a rejection is rethrown here as NotSignedInError.
    co_return co_await done;
}

} // namespace

Command watchCommand() {
    return {
        .name = u"watch"_s,
        .summary = u"Stay connected and print realtime events as they arrive"_s,
        .synopsis = u"[--for SECONDS] [--show-text] [options]"_s,
        .description = u"Connects to the service's realtime line as the desktop client does (reconnecting\n"
                       u"after a drop, refreshing an expired session) and prints one line per event and per\n"
                       u"change of the line's status: the event name, for \"im.outbox\" its eventType, and\n"
                       u"the conversation id. Message texts are shown only with --show-text. Runs until\n"
                       u"--for runs out or it is interrupted (Ctrl+C, SIGTERM), then exits with status 0."_s,
        .addOptions =
            [](QCommandLineParser &parser) {
                parser.addOption({u"for"_s, u"Stop after SECONDS."_s, u"SECONDS"_s});
                parser.addOption({u"show-text"_s, u"Also print the text of messages that events carry."_s});
            },
        .prepare = [](const QCommandLineParser &parser) -> CommandRun {
            // The options are checked when prepare is called, so a bad --for is reported before
            // any connection is tried.
            return [options = readWatchOptions(parser)](CliCore &core, CliOutput &output) {
                return runWatch(core, output, options);
            };
        },
    };
}

} // namespace plix::cli
