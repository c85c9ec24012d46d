#include "support/await.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace plix::test {
namespace {

// Running, as opposed to gone or a zombie that only waits to be reaped.
bool running(qint64 pid) {
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype end = text.lastIndexOf(')'); // the name may hold blanks
    return end >= 0 && text.size() > end + 2 && text[end + 2] != 'Z';
}

// A test process that aborts or is killed (a time-out) runs no destructor;
// its service must end anyway.
TEST(DevServerFixtureLifetime, TheServiceEndsWithATestProcessThatDies) {
    for (const QString &ending : {u"abort"_s, u"wait"_s}) {
        SCOPED_TRACE(ending.toStdString());
        QProcess helper;
        helper.start(QStringLiteral(PLIX_FIXTURE_HELPER_PATH), {ending});
        QByteArray line;
        ASSERT_TRUE(waitUntil(
            [&] {
                line += helper.readAllStandardOutput();
                return line.contains('\n') || helper.state() == QProcess::NotRunning;
            },
            20'000));
        ASSERT_TRUE(line.startsWith("devserver ")) << line.toStdString() << helper.readAllStandardError().toStdString();
        const qint64 pid = line.mid(10).trimmed().toLongLong();
        ASSERT_GT(pid, 0);
        if (ending == u"wait")
            helper.kill();
        // The aborting helper may have been reaped already while its line
        // was read, and waitForFinished() answers false for an ended process.
        ASSERT_TRUE(waitUntil([&] { return helper.state() == QProcess::NotRunning; }, 10'000));
        EXPECT_TRUE(waitUntil([&] { return !running(pid); }, 10'000));
        if (running(pid))
            ::kill(pid_t(pid), SIGKILL); // not to leave it behind this test either
    }
}

} // namespace
} // namespace plix::test
