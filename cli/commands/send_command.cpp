/*
 * Turns the send command's arguments into one message and reports what became of it. The arguments
 * are read in the prepare step, so a usage mistake surfaces before the run begins. The run
 * restores the stored session, builds a SendStack, loads the account's queue, queues the new text
 * and flushes the conversation. It then waits for the message to be accepted and returns 0 with
 * the message id, or 1 with the reason. The client message id returned by sendText ties the queued
 * text to that wait.
 */
#include "cli/cli_core.h"
#include "cli/cli_output.h"
#include "cli/command_line.h"
#include "cli/commands/command.h"
#include "cli/commands/session_check.h"
#include "core/http/app_activity.h"
#include "core/session/auth_controller.h"
#include "core/sending/send_failure.h"
#include "core/sending/send_stack.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QJsonObject>
#include <QtCore/QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace plix::cli {

namespace {

// A command-line run has no window to come back to the foreground.
class AlwaysActive final : public AppActivity {
public:
    bool isActive() const override { return true; }
};

struct SendOptions {
    QString conversationId;
    QString text;
};

SendOptions readSendOptions(const QCommandLineParser &parser) {
    const QStringList arguments = parser.positionalArguments();
    const bool fromStdin = parser.isSet(u"stdin"_s);
    // The count must match exactly, so an unquoted text such as `send 42 hello world` (three
    // arguments) is refused instead of being cut to its first word.
    if (arguments.size() != (fromStdin ? 1 : 2))
        throw UsageError(fromStdin ? u"give CONVERSATION_ID (the text comes from standard input)"_s
                                   : u"give CONVERSATION_ID and TEXT"_s);
    // The id is trimmed but the text is kept as given. Standard input is read to its end, and the
    // conditional never touches argument 1 when --stdin left it out.
    SendOptions options{arguments.at(0).trimmed(), fromStdin ? QTextStream(stdin).readAll() : arguments.at(1)};
    if (options.conversationId.isEmpty())
        throw UsageError(u"CONVERSATION_ID is empty"_s);
    // The cleaned copy serves this check alone; the uncleaned text is what reaches sendText.
    if (cleanSendText(options.text).isEmpty())
        throw UsageError(u"the text is empty"_s);
    return options;
}

// The options come by value so that they live in the coroutine's frame. CliCore and CliOutput are
// references and must outlive the task.
QCoro::Task<int> runSend(CliCore &core, CliOutput &output, SendOptions options) {
    auto restoring = core.auth().bootstrap();
    const std::optional<AuthSession> session = co_await std::move(restoring);
    if (!session)
        throw NotSignedInError(u"not signed in (run: plix-cli login)"_s);
    // The stack gets a pointer to activity and a callback that writes to refusal, so both are
    // declared before it and destroyed after it.
    AlwaysActive activity;
    QString refusal;
    SendStack stack({.http = &core.http(),
                     .storage = &core.storage(),
                     .clock = &core.clock(),
                     .activity = &activity,
                     .userNo = [&core] {
                         // Asks for the session at each call instead of copying the one restored
                         // above, and gives a null string when there is none.
                         const auto current = core.auth().getSession();
                         return current ? current->userNo : QString();
                     },
                     .platformVersion = u"cli"_s,
                     .sender = {.toast = [&refusal](const QString &key) { refusal = key; }}});
    MessageSender &sender = stack.sender();
    // Sends an earlier run left behind leave first, under their ids.
    auto loading = sender.setAccount(stack.currentAccount());
    co_await std::move(loading);
    const QString clientMessageId = sender.sendText(options.conversationId, options.text);
    // An empty id means that nothing was queued, so there would be no acceptance to wait for.
    if (clientMessageId.isEmpty())
        throw UsageError(u"nothing to send"_s);
    // The wait is set up before the flush starts, so it is already in place if the message is
    // settled during the flush.
    auto accepted = sender.whenAccepted(clientMessageId);
    auto flushing = sender.flush(options.conversationId);
    co_await std::move(flushing);
    QString messageId;
    // Only a failed acceptance becomes status 1 here; an exception from the flush above leaves
    // runSend as it is.
    try {
        messageId = co_await std::move(accepted);
    } catch (...) {
        const QString reason = sendFailureReason(std::current_exception());
        const bool kept = classifySendFailure(std::current_exception(), Market::Overseas).resendable;
        // One arg() call with three values fills the places in a single pass, so a "%2" inside the
        // reason is printed and not replaced. The refusal key, when a toast was raised, follows in
        // brackets.
        output.error(u"not sent: %1%2%3"_s.arg(reason, refusal.isEmpty() ? QString() : u" ("_s + refusal + u")"_s,
                                                kept ? u"; it is kept and sent by the next run on this profile"_s
                                                     : QString()));
        co_return 1;
    }
    if (output.json())
        output.object({{u"messageId"_s, messageId}, {u"clientMessageId"_s, clientMessageId}});
    else
        output.line(messageId);
    co_return 0;
}

} // namespace

Command sendCommand() {
    return {
        .name = u"send"_s,
        .summary = u"Send a text message to a conversation"_s,
        .synopsis = u"[--stdin] [options] CONVERSATION_ID [TEXT]"_s,
        .description = u"Sends TEXT (or, with --stdin, all of standard input) to the conversation as the\n"
                       u"desktop client does, waits until the service accepted it and prints its message id.\n"
                       u"The message is kept in the profile until then: a send that fails for a passing\n"
                       u"reason (the network, a time-out) or that a killed run left behind is sent again,\n"
                       u"under the same id and before the new one, by the next run on the profile, and the\n"
                       u"service stores it once. Exits with status 1 and the reason when it was not accepted."_s,
        .addOptions = [](QCommandLineParser &parser) {
            parser.addOption({u"stdin"_s, u"Read the text from standard input."_s});
        },
        .prepare = [](const QCommandLineParser &parser) -> CommandRun {
            // readSendOptions runs when prepare is called, not when the returned function is, and
            // its result is copied into runSend.
            return [options = readSendOptions(parser)](CliCore &core, CliOutput &output) {
                return runSend(core, output, options);
            };
        },
        .acceptsArguments = true,
    };
}

} // namespace plix::cli
