/*
 * Runs one plix-devserver child process per fixture and talks to it over loopback HTTP. The ways
 * to start it meet in launch(), which builds the command line and reads the child's standard
 * output until it learns the bound port; origin(), wsUrl() and request() then build on that port.
 * The REST helpers go through request(), the /__dev/ ones by way of dev(), which adds the admin
 * key the process was given at launch. Output is drained into a shared buffer at launch, on
 * requests and at stop, so a failure can be shown with what the service printed.
 */
#include "support/devserver_fixture.h"

#include "support/await.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRandomGenerator>
#include <QtCore/QUrlQuery>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <sys/prctl.h>
#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace plix::test {
namespace {

// Bounds the start, and also each wait for the process to end in stop() and killAndRestart().
constexpr int kStartDeadlineMs = 15'000;
// Handed to the network stack as the transfer time-out; request() waits one second longer, so a
// stalled reply is normally finished by that time-out first.
constexpr int kRequestDeadlineMs = 10'000;

// bounded(26) gives 0 to 25, so the key holds only 'a' to 'z' and passes unchanged through the
// command line and the Latin-1 header in dev().
QString randomKey() {
    QString key;
    for (int i = 0; i < 24; ++i)
        key.append(QChar(u'a' + QRandomGenerator::global()->bounded(26)));
    return key;
}

// The service is killed when the test process ends, however it ends (an
// abort, a time-out's kill), where no destructor runs. The signal follows the
// thread that started it, which is the test's own.
void endWithParent(QProcess &process) {
    // Read before the fork, so the child has the expected parent to compare with.
    const pid_t parent = ::getpid();
    // The modifier runs in the child between fork and exec, where only plain system calls are in
    // order. The death signal stays armed across the exec.
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) // it ended before the signal was armed
            ::_exit(1);
    });
}

} // namespace

// The key is made once per fixture, so a restarted service accepts the same one.
DevServerFixture::DevServerFixture(DevServerOptions options)
    : options_(std::move(options)), network_(std::make_unique<QNetworkAccessManager>()),
      adminKey_(randomKey()) {}

// Members are destroyed after this body, so the service has ended before QTemporaryDir removes the
// folder it writes to.
DevServerFixture::~DevServerFixture() {
    stop();
}

// Port 0 lets the system pick a free one; launch() learns which from the service's first line.
bool DevServerFixture::start() {
    return launch(0);
}

bool DevServerFixture::launch(quint16 port) {
    if (!dataDir_.isValid()) {
        lastError_ = u"no temporary data folder"_s;
        return false;
    }
    // Assigning here destroys an earlier QProcess, which is why killAndRestart() reads its last
    // output beforehand.
    process_ = std::make_unique<QProcess>();
    endWithParent(*process_);
    QStringList arguments{u"--listen"_s,    u"127.0.0.1:"_s + QString::number(port),
                          u"--data"_s,      dataDir_.path(),
                          u"--fixed-otp"_s, kFixedOtp,
                          u"--admin-key"_s, adminKey_};
    if (!options_.tokenTtl.isEmpty())
        arguments << u"--token-ttl"_s << options_.tokenTtl;
    if (options_.heartbeatMs > 0)
        arguments << u"--heartbeat-ms"_s << QString::number(options_.heartbeatMs);
    if (options_.seedDemo)
        arguments << u"--seed"_s << u"demo"_s;
    if (!options_.launchFile.isEmpty())
        arguments << u"--launch"_s << options_.launchFile;
    arguments << options_.extraArguments;
    // Drops what an earlier process left, so the first newline found belongs to this one. output_
    // is kept and so spans restarts.
    pendingStdout_.clear();
    process_->start(QStringLiteral(PLIX_DEVSERVER_PATH), arguments);
    if (!process_->waitForStarted(kStartDeadlineMs)) {
        lastError_ = u"plix-devserver did not start: "_s + process_->errorString();
        stop();
        return false;
    }
    QString origin;
    // The wait ends at the first full line or when the process exits. An exit counts as "up" too,
    // but leaves origin empty, and the URL check below turns that into a failure.
    const bool up = waitUntil(
        [&] {
            collectOutput();
            // Output can arrive in pieces, so nothing is parsed before a newline is there.
            const auto newline = pendingStdout_.indexOf('\n');
            if (newline >= 0) {
                const QByteArray line = pendingStdout_.left(newline).trimmed();
                if (line.startsWith("listening "))
                    origin = QString::fromUtf8(line.mid(10));
                return true;
            }
            return process_->state() == QProcess::NotRunning;
        },
        kStartDeadlineMs);
    const QUrl url(origin);
    // port() is -1 when the URL names none.
    if (!up || !url.isValid() || url.port() <= 0) {
        lastError_ = u"plix-devserver did not report its address; output: "_s + QString::fromUtf8(output_);
        stop();
        return false;
    }
    // Kept after stop(), so that startAgain() and killAndRestart() ask for the same port.
    port_ = static_cast<quint16>(url.port());
    return true;
}

// Reading empties QProcess's buffers, so standard output is stored twice: in pendingStdout_ for
// the address line and in output_ for the record. The two streams are joined in the order they are
// collected, not printed.
void DevServerFixture::collectOutput() {
    if (!process_)
        return;
    const QByteArray out = process_->readAllStandardOutput();
    pendingStdout_ += out;
    output_ += out;
    output_ += process_->readAllStandardError();
}

QByteArray DevServerFixture::output() {
    collectOutput();
    return output_;
}

bool DevServerFixture::killAndRestart() {
    if (process_) {
        process_->kill();
        process_->waitForFinished(kStartDeadlineMs);
        collectOutput();
    }
    // Pooled connections died with the process.
    network_->clearConnectionCache();
    return launch(port_);
}

void DevServerFixture::stop() {
    if (!process_)
        return;
    // A request to end comes first; a service still running after 15 seconds is killed.
    process_->terminate();
    if (!process_->waitForFinished(kStartDeadlineMs)) {
        process_->kill();
        process_->waitForFinished(kStartDeadlineMs);
    }
    // Must come before the reset, which discards whatever is still unread.
    collectOutput();
    process_.reset();
}

QUrl DevServerFixture::origin() const {
    return QUrl(u"http://127.0.0.1:"_s + QString::number(port_));
}

QUrl DevServerFixture::wsUrl(const QString &clientType) const {
    QUrl url(u"ws://127.0.0.1:"_s + QString::number(port_) + u"/ws"_s);
    QUrlQuery query;
    query.addQueryItem(u"version"_s, u"1.11.1"_s);
    query.addQueryItem(u"clientType"_s, clientType);
    query.addQueryItem(u"imBigOctopus"_s, u"1"_s);
    url.setQuery(query);
    return url;
}

// A reply still unfinished at the deadline gives a default DevResponse: status 0 and code() -1. A
// refused connection does finish, but has no status attribute, so its status is 0 too.
DevResponse DevServerFixture::request(const QByteArray &method, const QString &pathAndQuery, const QJsonValue &body,
                                      const QString &accessToken, const Headers &headers) {
    // pathAndQuery is joined as text, so the caller encodes reserved characters, as signIn() does.
    QNetworkRequest request(QUrl(origin().toString() + pathAndQuery));
    request.setTransferTimeout(kRequestDeadlineMs);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    if (!accessToken.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + accessToken.toLatin1());
    QByteArray payload;
    if (!body.isUndefined()) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        // A string goes out unchanged, which lets a test send text that is not valid JSON.
        payload = body.isObject()  ? QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact)
                  : body.isArray() ? QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact)
                                   : body.toVariant().toByteArray();
    }
    std::unique_ptr<QNetworkReply> reply(network_->sendCustomRequest(request, method, payload));
    waitUntil([&] { return reply->isFinished(); }, kRequestDeadlineMs + 1000);
    collectOutput();
    DevResponse response;
    if (!reply->isFinished()) {
        reply->abort();
        return response;
    }
    response.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An answer that is not a JSON object becomes an empty one, so code() gives -1 and is not
    // mistaken for success.
    response.body = QJsonDocument::fromJson(reply->readAll()).object();
    return response;
}

DevResponse DevServerFixture::dev(const QByteArray &method, const QString &path, const QJsonValue &body) {
    return request(method, path, body, {}, {{"X-Plix-Dev-Key", adminKey_.toLatin1()}});
}

SignedInUser DevServerFixture::signIn(const QString &email) {
    const QString query = u"?email="_s + QString::fromLatin1(QUrl::toPercentEncoding(email));
    request("POST", u"/api/auth/send-email-otp"_s + query);
    const auto verified =
        request("POST", u"/api/auth/verify-email-otp"_s + query + u"&otp="_s + kFixedOtp);
    SignedInUser user;
    const QJsonObject login = verified.data().toObject();
    user.login = login;
    user.accessToken = login.value(u"accessToken"_s).toString();
    user.refreshToken = login.value(u"refreshToken"_s).toString();
    // The token is a JWT, header.payload.signature, and the user number is the payload's "sub"
    // claim. The signature is not checked. Without three parts userNo stays empty, which is how a
    // failed sign-in shows.
    const auto parts = user.accessToken.toLatin1().split('.');
    if (parts.size() == 3) {
        const auto claims = QJsonDocument::fromJson(
            QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        user.userNo = claims.object().value(u"sub"_s).toString();
    }
    return user;
}

// Returns -1 when the answer carries no count, which keeps a failed call apart from a user with no
// sockets (0).
int DevServerFixture::push(const QString &userNo, const QString &event, const QJsonValue &data) {
    const auto response = dev("POST", u"/__dev/push"_s,
                              QJsonObject{{u"userNo"_s, userNo}, {u"event"_s, event}, {u"data"_s, data}});
    return response.data().toObject().value(u"delivered"_s).toInt(-1);
}

QJsonObject DevServerFixture::postMessage(const QString &conversationId, const QString &senderUserNo,
                                          const QString &text) {
    return dev("POST", u"/__dev/messages"_s,
               QJsonObject{{u"conversationId"_s, conversationId}, {u"senderUserNo"_s, senderUserNo}, {u"text"_s, text}})
        .data()
        .toObject();
}

// Success is code 0; a lost answer has code -1 and so gives false.
bool DevServerFixture::addFault(const QJsonObject &fault) {
    return dev("POST", u"/__dev/faults"_s, fault).code() == 0;
}

bool DevServerFixture::clearFaults() {
    return dev("DELETE", u"/__dev/faults"_s).code() == 0;
}

int DevServerFixture::closeSockets(const QString &userNo) {
    const auto response = dev("POST", u"/__dev/sockets/close"_s, QJsonObject{{u"userNo"_s, userNo}});
    return response.data().toObject().value(u"closed"_s).toInt(-1);
}

// A failed call gives an empty array, the same as no requests.
QJsonArray DevServerFixture::recentRequests() {
    return dev("GET", u"/__dev/requests"_s).data().toObject().value(u"items"_s).toArray();
}

bool DevServerFixture::clearRequests() {
    return dev("DELETE", u"/__dev/requests"_s).code() == 0;
}

bool DevServerFixture::advanceClock(qint64 ms) {
    return dev("POST", u"/__dev/clock/advance"_s, QJsonObject{{u"ms"_s, ms}}).code() == 0;
}

QString DevServerFixture::googleIdToken(const QString &subject, const QString &email) {
    QJsonObject body{{u"sub"_s, subject}};
    // Without an address the field is left out, not sent empty.
    if (!email.isEmpty())
        body.insert(u"email"_s, email);
    return dev("POST", u"/__dev/google-id-token"_s, body).data().toObject().value(u"idToken"_s).toString();
}

} // namespace plix::test
