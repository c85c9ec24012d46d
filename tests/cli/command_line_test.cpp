/*
 * Checks how an argument list is divided into a command name and the arguments meant for that
 * command's parser. Each table row gives the input and both expected results, and one loop runs
 * them all, naming the failing command line.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix::cli {
namespace {

// Global options go before or after the command; the command's parser gets
// both, and a global option's value is never taken for the command.
TEST(SplitInvocationTest, CutsAtTheCommandName) {
    // In `--profile login whoami`, `login` is the option's value, so the command is `whoami` and
    // `login` stays among the arguments. The form `--profile=p` takes no further word. A bare `--`
    // is dropped, and the program name stays first even without a command.
    const struct {
        QStringList arguments;
        QString command;
        QStringList commandArguments;
    } cases[] = {
        {{u"cli"_s}, QString(), {u"cli"_s}},
        {{u"cli"_s, u"--help"_s}, QString(), {u"cli"_s, u"--help"_s}},
        {{u"cli"_s, u"whoami"_s, u"--json"_s}, u"whoami"_s, {u"cli"_s, u"--json"_s}},
        {{u"cli"_s, u"--json"_s, u"islands"_s, u"-q"_s}, u"islands"_s, {u"cli"_s, u"--json"_s, u"-q"_s}},
        {{u"cli"_s, u"--profile"_s, u"login"_s, u"whoami"_s}, u"whoami"_s, {u"cli"_s, u"--profile"_s, u"login"_s}},
        {{u"cli"_s, u"--api-origin"_s, u"https://a.example"_s, u"watch"_s, u"--for"_s, u"3"_s},
         u"watch"_s,
         {u"cli"_s, u"--api-origin"_s, u"https://a.example"_s, u"--for"_s, u"3"_s}},
        {{u"cli"_s, u"--profile=p"_s, u"logout"_s}, u"logout"_s, {u"cli"_s, u"--profile=p"_s}},
        {{u"cli"_s, u"--"_s, u"whoami"_s, u"x"_s}, u"whoami"_s, {u"cli"_s, u"x"_s}},
        {{u"cli"_s, u"--profile"_s}, QString(), {u"cli"_s, u"--profile"_s}},
    };
    for (const auto &c : cases) {
        const Invocation invocation = splitInvocation(c.arguments);
        EXPECT_EQ(invocation.command, c.command) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(invocation.commandArguments, c.commandArguments) << c.arguments.join(u' ').toStdString();
    }
}

} // namespace
} // namespace plix::cli
