/*
 * Runs a one-time-code sign-in from the command line. The options are read into a plain struct
 * before the command runs, so bad usage is reported before any request goes out. The run then
 * loads the stored session, has a code sent by e-mail or text message, gets that code from the
 * options or standard input, and verifies it against the same address or number. The user number
 * from the resulting session is the command's output, as a line or as JSON.
 */
#include "cli/cli_core.h"
#include "cli/cli_output.h"
#include "cli/command_line.h"
#include "cli/commands/command.h"
#include "core/session/auth_controller.h"
#include "core/session/sign_in_rules.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QTextStream>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace plix::cli {

namespace {

struct LoginOptions {
    QString email;    // empty for a phone sign-in
    QString phone;
    QString areaCode;
    QString code;     // empty: asked for
};

// Trims before testing, so a value made only of spaces is refused like an empty one. An option
// that was given but left blank therefore fails instead of falling back to a default.
QString requiredValue(const QCommandLineParser &parser, const QString &name) {
    const QString value = parser.value(name).trimmed();
    if (value.isEmpty())
        throw UsageError(u"--%1 needs a value"_s.arg(name));
    return value;
}

LoginOptions readLoginOptions(const QCommandLineParser &parser) {
    const bool email = parser.isSet(u"email"_s);
    const bool phone = parser.isSet(u"phone"_s);
    // Equal flags cover both mistakes at once: both true means two ways to sign in, both false
    // means none. Past this check exactly one of them is set, so the code below can test either
    // one.
    if (email == phone)
        throw UsageError(email ? u"give --email or --phone, not both"_s : u"give --email ADDRESS or --phone NUMBER"_s);
    if (!phone && parser.isSet(u"area-code"_s))
        throw UsageError(u"--area-code goes with --phone"_s);
    LoginOptions options;
    if (email)
        options.email = normalizeEmail(requiredValue(parser, u"email"_s));
    else
        options.phone = requiredValue(parser, u"phone"_s);
    // The default is filled in for an e-mail sign-in too, where the value is not used.
    options.areaCode = parser.isSet(u"area-code"_s) ? requiredValue(parser, u"area-code"_s) : kDefaultOtpAreaCode;
    // An absent option leaves the code empty, which makes runLogin ask for it. A blank one throws
    // here and never reaches the prompt.
    if (parser.isSet(u"code"_s))
        options.code = requiredValue(parser, u"code"_s);
    return options;
}

// One line from standard input, with a prompt when a person is typing.
QString askForCode() {
    // A pipe gets no prompt, so scripts can feed the code in. The prompt goes to stderr to keep it
    // out of whatever reads standard output.
    if (::isatty(STDIN_FILENO)) {
        std::fputs("Code: ", stderr);
        std::fflush(stderr);
    }
    QTextStream in(stdin);
    // At end of input readLine gives a null string, which the caller treats as no code given.
    return in.readLine().trimmed();
}

QCoro::Task<int> runLogin(CliCore &core, CliOutput &output, LoginOptions options) {
    AuthController &auth = core.auth();
    // Known before the sign-in, so that a failed save puts it back.
    co_await auth.bootstrap();
    // Requests are named before they are awaited (GCC 12 destroys aggregate
    // temporaries of a co_await expression twice).
    if (!options.email.isEmpty()) {
        auto sending = auth.sendEmailOtp({options.email});
        co_await std::move(sending);
        output.note(u"A sign-in code is on its way to your e-mail."_s);
    } else {
        auto sending = auth.sendOtp({options.phone, options.areaCode});
        co_await std::move(sending);
        output.note(u"A sign-in code is on its way to your phone."_s);
    }
    // This comes after the sending, because a typed code exists only once the message has arrived.
    const QString code = options.code.isEmpty() ? askForCode() : options.code;
    if (code.isEmpty())
        throw UsageError(u"no code given (use --code CODE or type it when asked)"_s);
    // Verification repeats the address, or the number with its area code, exactly as it was used
    // for sending.
    auto verifying = !options.email.isEmpty() ? auth.verifyEmailOtp({options.email, code})
                                              : auth.verifyOtp({options.phone, code, options.areaCode});
    const AuthSession session = co_await std::move(verifying);
    if (output.json())
        output.object({{u"userNo"_s, session.userNo}, {u"newUser"_s, session.newUser.value_or(false)}});
    else
        output.line(session.userNo);
    co_return 0;
}

} // namespace

Command loginCommand() {
    return {
        .name = u"login"_s,
        .summary = u"Sign in with a one-time code sent by e-mail or text message"_s,
        .synopsis = u"(--email ADDRESS | --phone NUMBER [--area-code CODE]) [--code CODE] [options]"_s,
        .description = u"Asks the service to send a sign-in code, then reads it from --code or asks for it\n"
                       u"on the terminal (or reads one line from standard input), and prints the user\n"
                       u"number. The session is kept in the profile, shared with the desktop client."_s,
        .addOptions =
            [](QCommandLineParser &parser) {
                parser.addOption({u"email"_s, u"Sign in with the code sent to ADDRESS."_s, u"ADDRESS"_s});
                parser.addOption({u"phone"_s, u"Sign in with the code sent by text message to NUMBER."_s,
                                  u"NUMBER"_s});
                parser.addOption({u"area-code"_s,
                                  u"Area code of the phone number (default: %1)."_s.arg(kDefaultOtpAreaCode),
                                  u"CODE"_s});
                parser.addOption({u"code"_s,
                                  u"The code received, instead of typing it (other users of this computer can"
                                  u" see command lines)."_s,
                                  u"CODE"_s});
            },
        .prepare = [](const QCommandLineParser &parser) -> CommandRun {
            // The options are parsed while this lambda is built, so a UsageError leaves prepare
            // itself. runLogin takes them by value, so its coroutine keeps its own copy across
            // suspensions.
            return [options = readLoginOptions(parser)](CliCore &core, CliOutput &output) {
                return runLogin(core, output, options);
            };
        },
    };
}

} // namespace plix::cli
