// The real program: second launch hand-over, quitting on SIGTERM, and the
// start-up failures. Each test runs plix on a profile of its own.
#include "shell/single_instance.h"
#include "support/await.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtNetwork/QLocalSocket>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// Starts the real program as child processes that share one profile and one runtime folder, which
// is why a second start() in a test meets the first instance.
class ShellProcessTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (auto &p : processes) {
            // Tests may end with programs still running, after a failed assertion or by design.
            // They are killed and waited for here, before the fixture's temporary folders are
            // removed.
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    // The entries of env have the form NAME=value and are applied last, so they override the
    // settings made here. The returned reference survives later calls: growing the vector moves
    // the unique_ptr, not the QProcess.
    QProcess &start(const QStringList &extra = {}, const QStringList &env = {}) {
        auto &p = processes.emplace_back(std::make_unique<QProcess>());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        // In an AddressSanitizer build a leak report at exit would add to standard error and
        // change the exit code, and the tests compare both.
        environment.insert(u"ASAN_OPTIONS"_s, u"detect_leaks=0"_s);
        // Splits at the first = alone, so a value may contain more of them.
        for (const auto &entry : env)
            environment.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        p->setProcessEnvironment(environment);
        p->setProgram(QStringLiteral(PLIX_BINARY));
        p->setArguments(QStringList{u"--profile"_s, profile.path()} + extra);
        p->start();
        EXPECT_TRUE(p->waitForStarted(5000));
        return *p;
    }

    // Collects standard error until it contains `text`.
    bool waitForLog(QProcess &p, QByteArray &log, const QByteArray &text, int timeoutMs = 30000) {
        // Reading empties the pipe, so the caller's log keeps everything seen so far. Pass the
        // same log to each wait on a process; a text that arrived during an earlier wait then
        // counts as found.
        return plix::test::waitUntil(
            [&] {
                log += p.readAllStandardError();
                return log.contains(text);
            },
            timeoutMs);
    }

    QTemporaryDir profile;
    QTemporaryDir runtime;
    std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(ShellProcessTest, SecondLaunchShowsTheFirstAndExitsZero) {
    QProcess &first = start();
    QByteArray log;
    ASSERT_TRUE(waitForLog(first, log, "first frame")) << log.toStdString();

    // The origin is well formed, so the launch gets past the argument checks and exits with 0
    // through the hand-over; a refused origin would give 2.
    QProcess &second = start({u"--api-origin"_s, u"https://ignored.example.test"_s});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(waitForLog(first, log, "a later launch asked for the main window")) << log.toStdString();

    // SIGTERM is a clean quit.
    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(30000));
    // The quitting line may have been written after the last wait read the pipe, so the rest is
    // fetched before searching.
    log += first.readAllStandardError();
    // QProcess reports a program ended by an unhandled signal as CrashExit, so NormalExit shows
    // that SIGTERM, number 15, was caught.
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_TRUE(log.contains("quitting on signal 15")) << log.toStdString();

    // With the first gone, the next launch is the instance.
    QProcess &third = start();
    QByteArray thirdLog;
    EXPECT_TRUE(waitForLog(third, thirdLog, "first frame")) << thirdLog.toStdString();
}

// HEIF photos are rare: their decoder and its codecs are a module of their
// own, and a start maps none of them.
TEST_F(ShellProcessTest, AStartLoadsNoHeifCodec) {
    QProcess &p = start();
    QByteArray log;
    ASSERT_TRUE(waitForLog(p, log, "first frame")) << log.toStdString();
    // Linux lists here each file mapped into the process, so a codec pulled in as a dependency of
    // another library would show too. Reading after the first frame takes in what start-up loads.
    QFile maps(u"/proc/%1/maps"_s.arg(p.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    for (const char *library : {"libheif", "libx265", "libde265", "libdav1d", "libaom", "plix-heif"})
        EXPECT_FALSE(mapped.contains(library)) << library;
}

// A link given to a later launch reaches the running instance, which checks
// it again itself; a malformed one is dropped by the later launch and a
// forged request by the running one.
TEST_F(ShellProcessTest, LaterLaunchForwardsOneValidatedLink) {
    QProcess &first = start();
    QByteArray log;
    ASSERT_TRUE(waitForLog(first, log, "first frame")) << log.toStdString();

    // An identifier of 43 letters passes the check, while "short" below does not.
    const QString invite = u"plix://g/%1?region=us"_s.arg(QString(43, u'a'));
    QProcess &second = start({invite});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(waitForLog(first, log, "a later launch asked to open a link")) << log.toStdString();
    EXPECT_TRUE(waitForLog(first, log, "opened a link")) << log.toStdString();
    EXPECT_FALSE(log.contains(QString(43, u'a').toUtf8())) << "links are never logged";

    QProcess &malformed = start({u"plix://g/short"_s});
    ASSERT_TRUE(malformed.waitForFinished(30000));
    // A malformed link is no failure: the launch drops it, still asks for the main window and
    // exits with 0.
    EXPECT_EQ(malformed.exitCode(), 0);
    EXPECT_TRUE(malformed.readAllStandardError().contains("ignoring a link that is not valid"));
    EXPECT_TRUE(waitForLog(first, log, "a later launch asked for the main window")) << log.toStdString();

    // Past the later launch's check: the running instance refuses it too.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    // The name is worked out in the test process, so XDG_RUNTIME_DIR must match the children's
    // value for this one call, or the path would not be that of the running instance's socket.
    const QString socketName = plix::shell::SingleInstance::baseName(profile.path()) + u".sock"_s;
    qunsetenv("XDG_RUNTIME_DIR");
    QLocalSocket forged;
    forged.connectToServer(socketName);
    ASSERT_TRUE(forged.waitForConnected(5000));
    // A request is one line: the verb, a space and the percent-encoded link, ended by a newline.
    forged.write("open " + QUrl::toPercentEncoding(u"plix://g/../../etc"_s) + "\n");
    ASSERT_TRUE(forged.waitForReadyRead(5000));
    // The reply acknowledges the request, not the link; the refusal appears in the log.
    EXPECT_EQ(forged.readLine(), QByteArray("ok\n"));
    EXPECT_TRUE(waitForLog(first, log, "refused a link that is not valid")) << log.toStdString();
}

TEST_F(ShellProcessTest, OtherProfilesRunSideBySide) {
    QProcess &first = start();
    QByteArray log;
    ASSERT_TRUE(waitForLog(first, log, "first frame")) << log.toStdString();
    QTemporaryDir otherProfile;
    // This --profile follows the one start() adds, and the later one wins. Both programs share a
    // runtime folder, so the instance names have to differ by profile.
    QProcess &other = start({u"--profile"_s, otherProfile.path()});
    QByteArray otherLog;
    EXPECT_TRUE(waitForLog(other, otherLog, "first frame")) << otherLog.toStdString();
}

TEST_F(ShellProcessTest, BrokenStartupContextExits101WithOneLine) {
    QProcess &p = start({}, {u"PLIX_ASSET_DIR=/nonexistent/plix-assets"_s});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 101);
    const QByteArray err = p.readAllStandardError();
    // Compares the whole of standard error, so any extra line of output fails the test.
    EXPECT_EQ(err, QByteArray("plix: PLIX_ASSET_DIR is not a folder: /nonexistent/plix-assets\n"));
}

TEST_F(ShellProcessTest, CommandLine) {
    // Each row holds the arguments, the exit status and a fragment that each stream must contain.
    // An empty fragment is found in any output, so "" leaves that stream unchecked. Bad usage
    // exits with 2, unlike the 101 of a broken start-up context, and a second link counts as bad
    // usage.
    const struct {
        QStringList args;
        int status;
        QByteArray out;
        QByteArray err;
    } cases[] = {
        {{u"--version"_s}, 0, "Plix 1.11.1", ""},
        {{u"--help"_s}, 0, "--api-origin <URL>", ""},
        {{u"--help"_s}, 0, "Usage: plix [options] [link]\n", ""},
        {{u"--api-origin"_s, u"http://api.example.test"_s}, 2, "", "API origin refused"},
        {{u"--ws-url"_s, u"ws://example.test/ws"_s}, 2, "", "Realtime URL refused"},
        {{u"--no-such-option"_s}, 2, "", "no-such-option"},
        {{u"stray"_s}, 2, "", "unexpected argument"},
        {{u"plix://g/a"_s, u"plix://g/b"_s}, 2, "", "unexpected argument"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        QProcess &p = start(c.args);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), c.status);
        const QByteArray out = p.readAllStandardOutput();
        const QByteArray err = p.readAllStandardError();
        EXPECT_TRUE(out.contains(c.out)) << out.toStdString();
        EXPECT_TRUE(err.contains(c.err)) << err.toStdString();
    }
}

} // namespace
