// The tool's command line without a service: help, usage errors (status 2),
// and failures that need no answer (status 1).
#include "cli_process.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix::test {
namespace {

class CliUsageTest : public ::testing::Test {
protected:
    CliHarness cli;
};

// Checks the general help against each command's own help, so a new command or option needs an
// entry in the table to be covered.
TEST_F(CliUsageTest, HelpListsEveryCommandAndEachCommandDescribesItsOptions) {
    const CliResult tool = cli.run({u"--help"_s});
    ASSERT_EQ(tool.exitCode, 0) << tool.err.toStdString();
    EXPECT_TRUE(tool.out.startsWith(u"Usage: plix-cli [options] COMMAND"_s)) << tool.out.toStdString();
    const struct {
        QString command;
        QStringList options;
    } commands[] = {
        {u"login"_s, {u"--email"_s, u"--phone"_s, u"--area-code"_s, u"--code"_s}},
        {u"whoami"_s, {}},
        {u"logout"_s, {}},
        {u"islands"_s, {}},
        {u"watch"_s, {u"--for"_s, u"--show-text"_s}},
        {u"send"_s, {u"--stdin"_s}},
    };
    for (const auto &command : commands) {
        // The two leading spaces and the trailing one match an entry in the command list; the bare
        // word could also turn up inside a sentence.
        EXPECT_TRUE(tool.out.contains(u"  "_s + command.command + u" "_s)) << command.command.toStdString();
        const CliResult help = cli.run({command.command, u"--help"_s});
        EXPECT_EQ(help.exitCode, 0) << command.command.toStdString();
        EXPECT_TRUE(help.out.startsWith(u"Usage: plix-cli "_s + command.command)) << help.out.toStdString();
        // These three options are expected in the help of every command, so they are added here
        // and left out of the table.
        for (const QString &option : command.options + QStringList{u"--api-origin"_s, u"--profile"_s, u"--json"_s})
            EXPECT_TRUE(help.out.contains(option)) << command.command.toStdString() << " " << option.toStdString();
        // Help that was asked for belongs on standard output, where it can be piped; standard
        // error stays for failures.
        EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();
    }
}

TEST_F(CliUsageTest, UsageErrorsExitWithTwoAndSayWhatIsWrong) {
    // Each case pairs arguments with a fragment of the expected message, so the wording around it
    // may change. Text made only of spaces and U+FFFC, the object replacement character, counts as
    // empty. For --for, a word, zero and a negative number all get the same answer. Plain http and
    // ws addresses on a remote host are refused as usage errors, with status 2 and not the 1 of a
    // failed connection.
    const struct {
        QStringList arguments;
        QString message;
    } cases[] = {
        {{}, u"no command given"_s},
        {{u"frobnicate"_s}, u"unknown command: frobnicate"_s},
        {{u"send"_s}, u"give CONVERSATION_ID and TEXT"_s},
        {{u"send"_s, u"c1"_s}, u"give CONVERSATION_ID and TEXT"_s},
        {{u"send"_s, u"c1"_s, u" \uFFFC "_s}, u"the text is empty"_s},
        {{u"send"_s, u"--stdin"_s, u"c1"_s, u"extra"_s}, u"give CONVERSATION_ID (the text comes from standard input)"_s},
        {{u"whoami"_s, u"--bogus"_s}, u"Unknown option 'bogus'"_s},
        {{u"whoami"_s, u"extra"_s}, u"unexpected argument: extra"_s},
        {{u"login"_s}, u"give --email ADDRESS or --phone NUMBER"_s},
        {{u"login"_s, u"--email"_s, u"a@example.test"_s, u"--phone"_s, u"5550100"_s}, u"not both"_s},
        {{u"login"_s, u"--email"_s, u"a@example.test"_s, u"--area-code"_s, u"1"_s}, u"--area-code goes with --phone"_s},
        {{u"login"_s, u"--email"_s, u" "_s}, u"--email needs a value"_s},
        {{u"watch"_s, u"--for"_s, u"soon"_s}, u"--for needs a number of seconds"_s},
        {{u"watch"_s, u"--for"_s, u"0"_s}, u"--for needs a number of seconds"_s},
        {{u"watch"_s, u"--for"_s, u"-5"_s}, u"--for needs a number of seconds"_s},
        {{u"--api-origin"_s, u"http://example.com"_s, u"whoami"_s}, u"API origin refused"_s},
        {{u"whoami"_s, u"--ws-url"_s, u"ws://example.com/ws"_s}, u"Realtime URL refused"_s},
        {{u"--profile="_s, u"whoami"_s}, u"--profile needs a folder"_s},
    };
    for (const auto &c : cases) {
        // Joined only to label a failure; the process gets the list itself, so the argument
        // holding spaces stays one argument.
        const QString shown = c.arguments.join(u' ');
        const CliResult result = cli.run(c.arguments);
        EXPECT_EQ(result.exitCode, 2) << shown.toStdString();
        EXPECT_TRUE(result.err.contains(c.message)) << shown.toStdString() << ": " << result.err.toStdString();
        // A script that reads standard output must not mistake an error for a result.
        EXPECT_TRUE(result.out.isEmpty()) << shown.toStdString();
    }
}

TEST_F(CliUsageTest, SignedOutCommandsFailWithOneAndAnUnreachableServiceToo) {
    // Nothing is expected to listen on this loopback port, so a command that does try to connect
    // fails without leaving the machine.
    const QStringList offline{u"--api-origin"_s, u"http://127.0.0.1:9"_s, u"--ws-url"_s, u"ws://127.0.0.1:9/ws"_s};
    // These commands must report the missing session and not a connection error, which shows that
    // the session is checked before the service matters.
    for (const QString &command : {u"whoami"_s, u"islands"_s, u"watch"_s}) {
        const CliResult result = cli.run(offline + QStringList{command});
        EXPECT_EQ(result.exitCode, 1) << command.toStdString();
        EXPECT_TRUE(result.err.contains(u"not signed in"_s)) << result.err.toStdString();
    }
    // Signing out ends in the state it asks for even when there was no session, so it returns 0
    // with the service unreachable.
    const CliResult logout = cli.run(offline + QStringList{u"logout"_s});
    EXPECT_EQ(logout.exitCode, 0) << "signing out when signed out succeeds";

    // Signing in needs the service, so this is the case that meets the dead address. It fails with
    // 1, since the arguments themselves are valid.
    const CliResult login = cli.run(offline + QStringList{u"login"_s, u"--email"_s, u"a@example.test"_s});
    EXPECT_EQ(login.exitCode, 1);
    EXPECT_TRUE(login.err.startsWith(u"plix-cli: "_s)) << login.err.toStdString();
    // Error output often ends up in logs, so the address given on the command line must not be
    // repeated there.
    EXPECT_FALSE(login.err.contains(u"a@example.test"_s));
}

} // namespace
} // namespace plix::test
