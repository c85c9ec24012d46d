#pragma once

// Starts a private plix-devserver for one test: a free port, a fresh data
// folder, a fixed one-time code and an admin key for the /__dev/ controls.
// The service ends with the fixture, or with the test process when that dies
// first.

#include <QtCore/QByteArray>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>

#include <memory>

class QNetworkAccessManager;

namespace plix::test {

struct DevServerOptions {
    QString tokenTtl;     // e.g. "2s"; empty: the service default
    int heartbeatMs = 0;  // 0: the service default
    bool seedDemo = false;
    QString launchFile;
    QStringList extraArguments;
};

// One answer of the service: HTTP status and the parsed envelope.
struct DevResponse {
    int httpStatus = 0;   // 0: no answer (connection lost, time-out)
    QJsonObject body;

    int code() const { return body.value(QStringLiteral("code")).toInt(-1); }
    QJsonValue data() const { return body.value(QStringLiteral("data")); }
    QString message() const { return body.value(QStringLiteral("message")).toString(); }
};

struct SignedInUser {
    QString userNo;
    QString accessToken;
    QString refreshToken;
    QJsonObject login; // the whole login response
};

class DevServerFixture {
public:
    static inline const QString kFixedOtp = QStringLiteral("000000");
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    explicit DevServerFixture(DevServerOptions options = {});
    ~DevServerFixture();
    DevServerFixture(const DevServerFixture &) = delete;
    DevServerFixture &operator=(const DevServerFixture &) = delete;

    // Starts the service and waits (with a deadline) for its "listening" line.
    // Returns false and fills lastError() when it did not come up.
    bool start();
    // SIGKILL, then a new process on the same data folder and port.
    bool killAndRestart();
    // Starts it again after stop(), on the same port and data.
    bool startAgain() { return launch(port_); }
    void stop();

    QUrl origin() const;
    QUrl wsUrl(const QString &clientType = QStringLiteral("desktop")) const;
    quint16 port() const { return port_; }
    // The service's process id; 0 when none runs.
    qint64 processId() const { return process_ ? process_->processId() : 0; }
    const QString &adminKey() const { return adminKey_; }
    QString dataDir() const { return dataDir_.path(); }
    const QString &lastError() const { return lastError_; }
    // Everything the service printed so far, standard output and error.
    QByteArray output();

    // One REST call; `pathAndQuery` starts with "/". A non-empty
    // `accessToken` is sent as the bearer token. An object or array body is
    // sent as JSON, a string body as it is, an undefined one not at all.
    DevResponse request(const QByteArray &method, const QString &pathAndQuery,
                        const QJsonValue &body = QJsonValue(QJsonValue::Undefined),
                        const QString &accessToken = {}, const Headers &headers = {});
    DevResponse get(const QString &pathAndQuery, const QString &accessToken = {}) {
        return request("GET", pathAndQuery, QJsonValue(QJsonValue::Undefined), accessToken);
    }
    // A call to the /__dev/ surface with the admin key.
    DevResponse dev(const QByteArray &method, const QString &path,
                    const QJsonValue &body = QJsonValue(QJsonValue::Undefined));

    // Signs in by e-mail code (one send per address a minute: advance the
    // clock between two sign-ins of one address). userNo is empty on failure.
    SignedInUser signIn(const QString &email);

    // Shortcuts for the /__dev/ controls.
    // Pushes a realtime event to every socket of the user; returns how many.
    int push(const QString &userNo, const QString &event, const QJsonValue &data = QJsonObject());
    // Posts a text message as that participant; returns the message record.
    QJsonObject postMessage(const QString &conversationId, const QString &senderUserNo, const QString &text);
    // {pathPrefix, method?, delayMs?, httpStatus?, code?, message?, dropAfterCommit?, times?}
    bool addFault(const QJsonObject &fault);
    bool clearFaults();
    int closeSockets(const QString &userNo);
    // The recent requests: {method, path, status, dropped?}, oldest first.
    QJsonArray recentRequests();
    bool clearRequests();
    // Moves the service's clock forward (token, code and rate-limit expiry).
    bool advanceClock(qint64 ms);
    // A development identity token for /api/auth/google-login.
    QString googleIdToken(const QString &subject, const QString &email = {});

private:
    bool launch(quint16 port);
    void collectOutput();

    DevServerOptions options_;
    QTemporaryDir dataDir_;
    std::unique_ptr<QProcess> process_;
    std::unique_ptr<QNetworkAccessManager> network_;
    QString adminKey_;
    quint16 port_ = 0;
    QByteArray output_;
    QByteArray pendingStdout_;
    QString lastError_;
};

} // namespace plix::test
