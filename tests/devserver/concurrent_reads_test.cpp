// Read routes answered on worker threads beside the event loop: a held read
// leaves reads and writes answered, sees the snapshot it started with, and
// reads started after an answered write see it.
#include "server_test.h"

#include <QtCore/QJsonDocument>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <csignal>
#include <map>

using namespace Qt::StringLiterals;

namespace plix::test {
namespace {

// Drives a dev server with overlapping HTTP requests and compares message sequence numbers to tell
// which state each answer was built from. Setup signs in one user and finds the group conversation
// whose counters the tests watch. Requests sent through start() move on only while the event loop
// runs, so the tests poll with waitUntil() and use the fixture's own calls where they need an
// answer at once. A holdOnWorker fault parks a matching read, held() tells how many are parked,
// and clearing the faults or ending the server lets them go.
class ConcurrentReadsTest : public DemoServerTest {
protected:
    SignedInUser ava;
    QString benGroup;
    QNetworkAccessManager network;

    void SetUp() override {
        DemoServerTest::SetUp();
        ava = server->signIn(u"ava@plix.test"_s);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on a
        // filled ava and benGroup.
        ASSERT_FALSE(ava.userNo.isEmpty());
        benGroup = groupOf(cards(server->get(u"/api/spaces"_s, ava.accessToken)))[u"conversationId"_s].toString();
        ASSERT_FALSE(benGroup.isEmpty());
    }

    static QJsonArray cards(const DevResponse &response) { return response.data().toArray(); }
    // Matches on the title inside the nested group and returns that inner object. A missing key
    // gives an empty object, so callers see empty ids or zero rather than a crash.
    static QJsonObject groupOf(const QJsonArray &cards) {
        return findByField(cards, u"group.title"_s, u"Ava & Ben"_s).value(u"group"_s).toObject();
    }

    // A request left running while the test goes on; the manager owns it.
    QNetworkReply *start(const QByteArray &method, const QString &path, const QJsonObject &body = {},
                         bool dev = false) {
        QNetworkRequest request(QUrl(server->origin().toString() + path));
        // Dev routes are opened by the admin key, the others by Ava's bearer token; a request
        // carries one or the other.
        if (dev)
            request.setRawHeader("X-Plix-Dev-Key", server->adminKey().toLatin1());
        else
            request.setRawHeader("Authorization", "Bearer " + ava.accessToken.toLatin1());
        QByteArray payload;
        // An empty object means no body at all: no content type and no payload, as the GET calls
        // need.
        if (!body.isEmpty()) {
            request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
            payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        return network.sendCustomRequest(request, method, payload);
    }
    // readAll() drains the reply, so call this once per reply and only after it has finished; a
    // second call would parse nothing and return an empty object.
    static QJsonObject envelope(QNetworkReply *reply) { return QJsonDocument::fromJson(reply->readAll()).object(); }

    // The fallback is -1 so that a failed or odd answer cannot pass for "no read is held".
    int held() { return server->dev("GET", u"/__dev/held-reads"_s).data()[u"held"_s].toInt(-1); }
};

TEST_F(ConcurrentReadsTest, AHeldReadLeavesReadsAndWritesAnsweredAndKeepsItsSnapshot) {
    const qint64 before = groupOf(cards(server->get(u"/api/spaces"_s, ava.accessToken)))[u"lastMessageSeq"_s].toInteger();
    // Comes after the baseline read, so that read is not in the request list compared at the end.
    ASSERT_TRUE(server->clearRequests());
    // With times at 1 the slow read uses the fault up, and the second GET of the same path below
    // passes freely.
    ASSERT_TRUE(server->addFault({{u"pathPrefix"_s, u"/api/spaces"_s}, {u"holdOnWorker"_s, true}, {u"times"_s, 1}}));
    QNetworkReply *slow = start("GET", u"/api/spaces"_s);
    // The write must wait until the read is parked; started earlier, it could be answered first
    // and the read would rightly show it.
    ASSERT_TRUE(waitUntil([&] { return held() == 1; }));

    const QJsonObject posted = server->postMessage(benGroup, ava.userNo, u"while a read is held"_s);
    ASSERT_EQ(posted[u"conversationSeq"_s].toInteger(), before + 1);
    const DevResponse fresh = server->get(u"/api/spaces"_s, ava.accessToken);
    ASSERT_EQ(fresh.code(), 0);
    EXPECT_EQ(groupOf(cards(fresh))[u"lastMessageSeq"_s].toInteger(), before + 1);
    EXPECT_EQ(server->get(u"/api/me/private-mode"_s, ava.accessToken).code(), 0);
    // The answers above prove something only if the slow read was still parked while they came in.
    EXPECT_FALSE(slow->isFinished());
    EXPECT_EQ(held(), 1);

    // Clearing the faults is what releases the parked read.
    ASSERT_TRUE(server->clearFaults());
    ASSERT_TRUE(waitUntil([&] { return slow->isFinished(); }));
    const QJsonObject answer = envelope(slow);
    ASSERT_EQ(answer[u"code"_s].toInt(-1), 0);
    // It read before the write and answers what it read.
    EXPECT_EQ(groupOf(answer[u"data"_s].toArray())[u"lastMessageSeq"_s].toInteger(), before);
    EXPECT_EQ(held(), 0);

    // Each counted once, in the order answered.
    QStringList answered;
    for (const QJsonValue &entry : server->recentRequests())
        answered << entry[u"method"_s].toString() + u' ' + entry[u"path"_s].toString();
    // The held read started first but is listed last, because entries follow the answers. The
    // polling and fault calls are not in the expected list.
    EXPECT_EQ(answered, (QStringList{u"GET /api/spaces"_s, u"GET /api/me/private-mode"_s, u"GET /api/spaces"_s}));
}

// Keeps one write in flight at a time and starts three reads whenever one is answered, so reads
// overlap the next write. 30 writes give 90 reads, which are checked once all have finished.
TEST_F(ConcurrentReadsTest, ReadsStartedAfterAnAnsweredWriteSeeItAndAreWholeSnapshots) {
    constexpr int kWrites = 30;
    std::map<qint64, QString> texts; // sequence to text of every answered write
    struct Read {
        QNetworkReply *reply;
        qint64 floor; // the newest write answered when it started
        bool page;    // a message page, else the island list
    };
    std::vector<Read> reads;
    qint64 floor = 0;
    int written = 0;
    QNetworkReply *writing = nullptr;
    const auto nextWrite = [&] {
        // The number makes every text unique, from "stream 0" to "stream 29", so a sequence paired
        // with the wrong text shows up.
        const QString text = u"stream "_s + QString::number(written);
        writing = start("POST", u"/__dev/messages"_s,
                        {{u"conversationId"_s, benGroup}, {u"senderUserNo"_s, ava.userNo}, {u"text"_s, text}}, true);
    };
    nextWrite();
    // The predicate is also the driver: each poll takes in an answered write, starts its reads and
    // sends the next write. It must therefore have this effect only once per write, which clearing
    // the writing pointer ensures.
    ASSERT_TRUE(waitUntil([&] {
        if (writing && writing->isFinished()) {
            const QJsonObject record = envelope(writing)[u"data"_s].toObject();
            floor = record[u"conversationSeq"_s].toInteger();
            texts[floor] = record[u"displayPayload"_s][u"text"_s].toString();
            writing = nullptr;
            for (const bool page : {false, true, false}) {
                const QString path = page ? u"/api/im/conversations/"_s + benGroup + u"/messages?limit=3"_s
                                          : u"/api/spaces"_s;
                reads.push_back({start("GET", path), floor, page});
            }
            // After the last answer no write follows; the pointer stays null and the polls only
            // wait for the remaining reads.
            if (++written < kWrites)
                nextWrite();
        }
        return written == kWrites &&
               std::all_of(reads.begin(), reads.end(), [](const Read &read) { return read.reply->isFinished(); });
    }, 60'000));

    for (const Read &read : reads) {
        const QJsonObject answer = envelope(read.reply);
        ASSERT_EQ(answer[u"code"_s].toInt(-1), 0) << answer[u"message"_s].toString().toStdString();
        qint64 newest = 0;
        QString text;
        if (read.page) {
            const QJsonArray items = answer[u"data"_s][u"items"_s].toArray();
            ASSERT_EQ(items.size(), 3);
            newest = items.last()[u"conversationSeq"_s].toInteger();
            text = items.last()[u"displayPayload"_s][u"text"_s].toString();
            // Three items spanning newest - 2 to newest, such as 20 to 22, leave no gap in the
            // page.
            EXPECT_EQ(items.first()[u"conversationSeq"_s].toInteger(), newest - 2);
        } else {
            const QJsonObject group = groupOf(answer[u"data"_s].toArray());
            newest = group[u"lastMessageSeq"_s].toInteger();
            text = group[u"lastMessagePreview"_s].toString();
        }
        // At least, not equal: a read started at floor 20 may also see write 21 if that lands
        // before its snapshot.
        EXPECT_GE(newest, read.floor);
        // All writes are answered by now, so a sequence missing from the map was not made by this
        // test. Sequence and text must also belong together; a mix of two states would pair one
        // write's number with another's text.
        ASSERT_TRUE(texts.count(newest)) << newest;
        EXPECT_EQ(text, texts[newest]);
    }
}

// SIGTERM ends the loop; the held read is let go and its worker joined.
TEST_F(ConcurrentReadsTest, TerminatingWithAHeldReadStopsInOrder) {
    ASSERT_TRUE(server->addFault({{u"pathPrefix"_s, u"/api/spaces"_s}, {u"holdOnWorker"_s, true}}));
    QNetworkReply *slow = start("GET", u"/api/spaces"_s);
    ASSERT_TRUE(waitUntil([&] { return held() == 1; }));
    const qint64 pid = server->processId();
    // kill() only delivers the signal; the end of the shutdown is seen in the output below.
    ASSERT_EQ(::kill(pid_t(pid), SIGTERM), 0);
    ASSERT_TRUE(waitUntil([&] { return server->output().contains("stopped\n"); }));
    // Only the end of the request is required, whether it was answered or cut off.
    ASSERT_TRUE(waitUntil([&] { return slow->isFinished(); }));
    // Sanitizer reports name their tool, such as ThreadSanitizer, so in an instrumented build this
    // also covers the shutdown.
    EXPECT_FALSE(server->output().contains("Sanitizer"));
}

} // namespace
} // namespace plix::test
