// Exactly once under faults: senders keep sending through plix-cli while the
// service is killed and restarted, answers are lost after the service stored
// the message, requests are held past the send time-out, and client runs are
// killed mid-send. Afterwards every text is stored once, in each sender's
// order. PLIX_SOAK_ROUNDS sets the length (a short run by default; `make soak`
// runs a long one).
#include "send_test_support.h"

#include <QtCore/QEventLoop>
#include <QtCore/QMap>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace plix::test {
namespace {

enum class Fault { None, KillService, KillClient, DropAnswers, HoldPastTimeOut, ServiceFailing };

// Lets the runs go on for `ms` of real time: the faults hit real processes.
void waitFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Attempt {
    QString text;
    bool killed = false;
};

TEST(SendSoakTest, EveryTextIsStoredOnceInItsSendersOrder) {
    const int rounds = qEnvironmentVariableIntValue("PLIX_SOAK_ROUNDS") > 0
        ? qEnvironmentVariableIntValue("PLIX_SOAK_ROUNDS")
        : 12;
    SendServiceHarness h;
    ASSERT_TRUE(h.start()) << h.server.lastError().toStdString();
    const QStringList senders{u"ava"_s, u"ben"_s};
    for (const QString &sender : senders)
        ASSERT_TRUE(h.login(sender)) << sender.toStdString();
    const QString conversation = h.sharedConversation();
    ASSERT_FALSE(conversation.isEmpty());

    // The same faults in the same places on every run.
    QRandomGenerator random(20270102);
    QHash<QString, QList<Attempt>> attempts;
    int heldPastTimeOut = 0;
    QMap<int, int> exits; // exit status -> runs
    for (int round = 0; round < rounds; ++round) {
        // Every fault in the first rounds, then at random.
        Fault fault = round < 6 ? Fault(round) : Fault(random.bounded(6));
        // Each hold costs the run its 30 s time-out: one in the short run, a few in long ones.
        if (fault == Fault::HoldPastTimeOut && heldPastTimeOut >= std::max(1, rounds / 40))
            fault = Fault::None;
        if (round == rounds / 2 && heldPastTimeOut == 0)
            fault = Fault::HoldPastTimeOut;
        const QJsonObject sendPaths{{u"pathPrefix"_s, u"/api/im/messages/send"_s}};
        if (fault == Fault::DropAnswers) {
            QJsonObject drop = sendPaths;
            drop[u"dropAfterCommit"_s] = true;
            drop[u"times"_s] = 3;
            ASSERT_TRUE(h.server.addFault(drop));
        } else if (fault == Fault::HoldPastTimeOut) {
            ++heldPastTimeOut;
            QJsonObject hold = sendPaths;
            hold[u"delayMs"_s] = 31'000;
            hold[u"times"_s] = 1;
            ASSERT_TRUE(h.server.addFault(hold));
        } else if (fault == Fault::ServiceFailing) {
            QJsonObject failing = sendPaths;
            failing[u"httpStatus"_s] = 503;
            failing[u"code"_s] = 50300;
            failing[u"times"_s] = 1;
            ASSERT_TRUE(h.server.addFault(failing));
        }

        std::vector<std::unique_ptr<QProcess>> runs;
        for (const QString &sender : senders) {
            const QString text = u"soak %1 %2"_s.arg(sender).arg(round);
            attempts[sender] << Attempt{text, false};
            runs.push_back(h.cli.start(h.argumentsFor(sender, {u"send"_s, conversation, text})));
        }
        if (fault == Fault::KillService || fault == Fault::KillClient) {
            // Some way into the runs; a client run is killed at once every
            // other time, so some kills always land before it is done.
            const bool atOnce = fault == Fault::KillClient && round % 2 == 0;
            if (atOnce)
                runs.front()->waitForStarted(10'000);
            else
                waitFor(int(random.bounded(5, 150)));
            if (fault == Fault::KillService) {
                ASSERT_TRUE(h.server.killAndRestart()) << h.server.lastError().toStdString();
            } else {
                const int victim = atOnce ? 0 : int(random.bounded(qint64(senders.size())));
                if (runs[victim]->state() != QProcess::NotRunning) {
                    runs[victim]->kill();
                    attempts[senders[victim]].last().killed = true;
                }
            }
        }
        for (auto &run : runs) {
            const bool ended = run->state() == QProcess::NotRunning || run->waitForFinished(90'000);
            ASSERT_TRUE(ended) << "a send run hung";
            ++exits[run->exitStatus() == QProcess::CrashExit ? -1 : run->exitCode()];
        }
        h.server.clearFaults();
    }

    // A last send per sender on a quiet service takes whatever is left along.
    for (const QString &sender : senders) {
        const QString text = u"soak %1 final"_s.arg(sender);
        attempts[sender] << Attempt{text, false};
        CliResult last;
        for (int tries = 0; tries < 3 && last.exitCode != 0; ++tries)
            last = h.run(sender, {u"send"_s, conversation, text});
        ASSERT_EQ(last.exitCode, 0) << last.err.toStdString();
    }

    const QStringList stored = h.storedTexts(conversation);
    int killedAndLost = 0;
    for (const QString &sender : senders) {
        SCOPED_TRACE(sender.toStdString());
        qsizetype previous = -1;
        for (const Attempt &attempt : attempts[sender]) {
            const qsizetype count = stored.count(attempt.text);
            EXPECT_LE(count, 1) << "stored twice: " << attempt.text.toStdString();
            // A run killed before it kept its text never told anyone it would send it.
            if (attempt.killed && count == 0) {
                ++killedAndLost;
                continue;
            }
            EXPECT_EQ(count, 1) << "lost: " << attempt.text.toStdString();
            const qsizetype at = stored.indexOf(attempt.text);
            EXPECT_GT(at, previous) << "out of order: " << attempt.text.toStdString();
            previous = std::max(previous, at);
        }
    }
    // Each kind of outcome happened, or the faults did not bite.
    EXPECT_GT(exits.value(0), 0);
    EXPECT_GT(exits.value(1), 0);
    EXPECT_GT(exits.value(-1), 0);
    std::printf("soak: %d rounds, %d accepted runs, %d failed runs, %d killed runs, %d killed before kept\n", rounds,
                exits.value(0), exits.value(1), exits.value(-1), killedAndLost);
    RecordProperty("rounds", rounds);
    RecordProperty("killedBeforeKept", killedAndLost);
}

} // namespace
} // namespace plix::test
