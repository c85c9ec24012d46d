/*
 * Puts the local service together and carries each HTTP request from the server to its answer. A
 * request passes the OAuth provider, the sticker files and the fault table; then answer() matches
 * a route, checks the caller and either runs the handler on the event loop or hands a read to the
 * pool. Both ways end in finish(), which logs and responds. Answers can be late, so connections
 * are held in QPointers that turn null when the client leaves. The constructor must build the
 * parts before the context and routes that refer to them, and listen() comes after it.
 */
#include "devserver/service.h"

#include "core/errors/error.h"
#include "devserver/api_error.h"
#include "devserver/auth_routes.h"
#include "devserver/card_routes.h"
#include "devserver/companion_routes.h"
#include "devserver/crypto.h"
#include "devserver/database.h"
#include "devserver/dev_routes.h"
#include "devserver/http_connection.h"
#include "devserver/http_server.h"
#include "devserver/island_pins.h"
#include "devserver/im_routes.h"
#include "devserver/launch_routes.h"
#include "devserver/log.h"
#include "devserver/messages.h"
#include "devserver/oauth_provider.h"
#include "devserver/otp.h"
#include "devserver/privacy_routes.h"
#include "devserver/pin_routes.h"
#include "devserver/profile_routes.h"
#include "devserver/reaction_routes.h"
#include "devserver/read_pool.h"
#include "devserver/realtime_hub.h"
#include "devserver/seed_demo.h"
#include "devserver/send_routes.h"
#include "devserver/service_context.h"
#include "devserver/space_routes.h"
#include "devserver/sticker_files.h"
#include "devserver/spaces.h"
#include "devserver/tokens.h"
#include "devserver/upload_routes.h"
#include "devserver/upload_storage.h"
#include "devserver/users.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace plix::devserver {
namespace {

// An empty dataDir selects a temporary folder. QTemporaryDir deletes its folder when destroyed, so
// the caller has to keep `temporary` for as long as the database is in use.
QString databasePath(const ServerOptions &options, std::unique_ptr<QTemporaryDir> &temporary) {
    QString dir = options.dataDir;
    if (dir.isEmpty()) {
        temporary = std::make_unique<QTemporaryDir>();
        if (!temporary->isValid())
            throw StorageError(u"cannot create a temporary data folder"_s);
        dir = temporary->path();
    }
    if (!QDir().mkpath(dir))
        throw StorageError(u"cannot create the data folder"_s);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString path = QDir(dir).filePath(u"devserver.sqlite"_s);
    // SQLite gives its -wal and -shm files the database file's permissions.
    QFile file(path);
    // The file is created empty, which SQLite accepts as a new database, so that its permissions
    // can be narrowed before any data is written to it.
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.close();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

// Paths carry ids only, but an address or number put into one by mistake must
// not reach the log.
QString loggablePath(const QString &path) {
    QStringList segments = path.split(u'/');
    for (auto &segment : segments) {
        if (segment.contains(u'@') || segment.contains(u"%40"_s, Qt::CaseInsensitive))
            segment = u"***"_s;
    }
    return segments.join(u'/');
}

// The value comes from the client, so its shape is checked: "web" passes unchanged, while "Web",
// "web2" or a missing value becomes "unknown".
QString clientTypeOf(const HttpRequest &request) {
    static const QRegularExpression shape(u"^[a-z]{1,16}$"_s);
    const QString type = request.queryValue(u"clientType"_s);
    return shape.match(type).hasMatch() ? type : u"unknown"_s;
}

// A few readers: enough that a slow read never holds up the next one.
int readWorkerCount() {
    // One core still gives 2 workers, three cores give 3, and sixteen give 4.
    return std::clamp(QThread::idealThreadCount(), 2, 4);
}

// The envelope of a handler's data or of its failure. Runs on the event loop
// and on read workers alike.
HttpResponse guarded(const HttpRequest &request, const std::function<HttpResponse()> &handler) {
    // The specific types have to be caught before std::exception. An ApiError keeps its own status
    // and text for the client; the other failures put their details in the log and fall through to
    // the general 500 below.
    try {
        return handler();
    } catch (const ApiError &error) {
        return envelopeError(error);
    } catch (const StorageError &error) {
        log::info(u"storage failure on "_s + loggablePath(request.path) + u": "_s + error.message());
    } catch (const std::exception &error) {
        log::info(u"failure on "_s + loggablePath(request.path) + u": "_s + QString::fromUtf8(error.what()));
    }
    return envelopeError(ApiError(500, 500, u"Something went wrong on our side. Please try again."_s));
}

} // namespace

// Members are filled in order of need: the database first, then the parts that take a reference to
// it, then the context, and the routes last.
Service::Service(ServerOptions options, QObject *parent)
    : QObject(parent), options_(std::move(options)), clock_(SystemClock::instance()) {
    // Without a configured key a new random one is drawn at each start; adminKey() is how the
    // owner of the service learns it.
    adminKey_ = options_.adminKey.isEmpty() ? crypto::randomToken(18) : options_.adminKey;
    const QString path = databasePath(options_, temporaryData_);
    db_ = std::make_unique<Database>(path);
    // The pool gets the file's path instead of db_, because a Qt SQL connection may only be used
    // in the thread that created it.
    reads_ = std::make_unique<ReadPool>(path, readWorkerCount());
    tokens_ = std::make_unique<TokenService>(*db_, clock_, options_.tokenTtlMs, options_.refreshTtlMs);
    QByteArray otpKey = db_->scalar(u"SELECT value FROM meta WHERE key = 'otp.key'"_s).toByteArray();
    // A missing row reads as an empty array, so a new database and a stored value of the wrong
    // size both end up here. Storing the key lets later starts use the same one.
    if (otpKey.size() != 32) {
        otpKey = crypto::randomBytes(32);
        db_->exec(u"INSERT OR REPLACE INTO meta (key, value) VALUES ('otp.key', ?)"_s, {otpKey});
    }
    otp_ = std::make_unique<OtpService>(*db_, clock_, otpKey, options_.fixedOtp);
    users_ = std::make_unique<Users>(*db_, clock_);
    spaces_ = std::make_unique<Spaces>(*db_);
    messages_ = std::make_unique<Messages>(*db_, clock_);
    pins_ = std::make_unique<IslandPins>(*db_, clock_);
    oauth_ = std::make_unique<OAuthProvider>(clock_, *tokens_);
    hub_ = new RealtimeHub(clock_, options_.heartbeatMs, options_.limits.maxUnsentBytes, this);
    http_ = new HttpServer(clock_, options_.limits, this);
    // The context holds references, so every part named here must already exist. The upload
    // storage is not among them and is passed to its routes separately.
    context_.reset(new ServiceContext{options_, clock_, *db_, *tokens_, *otp_, *users_, *spaces_, *messages_,
                                      *pins_, *hub_, faults_, requests_, *oauth_, *reads_});
    addAuthRoutes(router_, *context_);
    addSpaceRoutes(router_);
    addImRoutes(router_, *context_);
    addSendRoutes(router_, *context_);
    addProfileRoutes(router_, *context_);
    addLaunchRoutes(router_, *context_);
    addPrivacyRoutes(router_, *context_);
    addPinRoutes(router_, *context_);
    addCardRoutes(router_, *context_);
    uploads_ = new UploadStorage(*db_, clock_, this);
    addUploadRoutes(router_, *context_, *uploads_);
    addCompanionRoutes(router_, *context_);
    addReactionRoutes(router_, *context_);
    addDevRoutes(router_, *context_);

    // The scale data depends on the demo seed: scaleIslands has no effect with another seed. It is
    // tried even when the demo data was already present, since it keeps its own once-per-database
    // rule.
    if (options_.seed == u"demo"_s) {
        const bool seeded = seedDemo(*db_, *users_, *messages_, clock_);
        log::info(seeded ? u"demo data added"_s : u"demo data already present"_s);
        if (options_.scaleIslands > 0 && seedScale(*db_, *users_, *messages_, clock_, options_.scaleIslands))
            log::info(u"%1 more islands added"_s.arg(options_.scaleIslands));
    }
    // Nothing arrives before listen(), so the routes and the seed data are complete when the first
    // request comes in.
    http_->setRequestHandler([this](HttpConnection *c, const HttpRequest &r) { handleRequest(c, r); });
    http_->setUpgradeHandler([this](HttpConnection *c, const HttpRequest &r) { handleUpgrade(c, r); });
}

// Defined here because the header only forward-declares the types held by unique_ptr, and deleting
// them needs their full definitions.
Service::~Service() = default;

bool Service::listen(QString *error) {
    // The storage starts only if the main port could be opened. The origin given to the messages
    // uses the port read back from the server, as a requested port 0 leaves the choice to the
    // system.
    if (http_->listen(options_.address, options_.port) && uploads_->listen(QHostAddress::LocalHost)) {
        context_->messages.setServiceOrigin(u"http://"_s + options_.address.toString() + u':'
                                            + QString::number(http_->port()));
        return true;
    }
    if (error)
        *error = http_->errorString();
    return false;
}

quint16 Service::port() const {
    return http_->port();
}

QString Service::storageOrigin() const {
    return uploads_->origin();
}

// OAuth and sticker requests return before the fault table is asked, so a fault can neither delay
// nor replace their answers.
void Service::handleRequest(HttpConnection *connection, const HttpRequest &request) {
    if (OAuthProvider::handles(request)) {
        answerOAuth(connection, request);
        return;
    }
    // Sticker images are files, not envelopes.
    if (auto file = stickerFileResponse(request)) {
        requests_.record(request.method, request.path, file->status, false);
        connection->respond(*file);
        return;
    }
    std::optional<Fault> fault;
    // The test-control routes skip the fault table, so a test can still steer the service while a
    // broad fault is set.
    if (!request.path.startsWith(u"/__dev/"_s))
        fault = faults_.take(request.method, request.path);
    if (!fault || fault->delayMs <= 0) {
        answer(connection, request, fault);
        return;
    }
    // The request and fault are captured by value, since the references passed in may not last
    // until the timer fires.
    later(connection, fault->delayMs,
          [this, request, fault](HttpConnection *alive) { answer(alive, request, fault); });
}

// Calls `run` after `ms`, unless the connection has been destroyed by then. A request delayed by a
// fault is therefore not executed at all when its client leaves during the wait.
void Service::later(HttpConnection *connection, qint64 ms, std::function<void(HttpConnection *)> run) {
    QPointer<HttpConnection> alive(connection);
    Timer *timer = clock_.createTimer(this).release();
    connect(timer, &Timer::timeout, this, [timer, alive, run = std::move(run)] {
        timer->deleteLater();
        if (alive)
            run(alive);
    });
    timer->start(ms);
}

// The fake provider answers in its own protocol, not in envelopes. Its
// queries and bodies carry codes and secrets: only the path is logged.
void Service::answerOAuth(HttpConnection *connection, const HttpRequest &request) {
    // The provider does its work at once and the result is recorded right away; a delay holds back
    // just the response.
    OAuthProvider::Answer answer = oauth_->handle(request);
    requests_.record(request.method, request.path, answer.response.status, false);
    log::info(QString::fromLatin1(request.method) + u" "_s + request.path + u" "_s +
              QString::number(answer.response.status));
    if (answer.delayMs <= 0) {
        connection->respond(answer.response);
        return;
    }
    later(connection, answer.delayMs,
          [response = std::move(answer.response)](HttpConnection *alive) { alive->respond(response); });
}

// A fault with an HTTP status replaces the whole request: no route is matched and no handler runs.
void Service::answer(HttpConnection *connection, const HttpRequest &request, const std::optional<Fault> &fault) {
    if (fault && fault->httpStatus != 0)
        return finish(connection, request, envelopeError(ApiError(fault->httpStatus, fault->code, fault->message)),
                      false);
    // With this flag the handler still runs and its changes stay, but finish() then cuts the
    // connection, so the client cannot tell whether the request succeeded.
    const bool drop = fault && fault->dropAfterCommit;
    // Stays null unless a read route was matched and its caller accepted. After any error it is
    // still null, so the error envelope is sent and no worker is involved.
    const Route *read = nullptr;
    std::optional<Caller> caller;
    QStringList params;
    // The caller is verified here, on the event loop, for every route; only
    // the reading itself moves to a worker.
    const HttpResponse response = guarded(request, [&] {
        const auto match = router_.match(request);
        // A path that exists under another method gives 405, an unknown path 404.
        if (!match.route) {
            if (match.pathKnown)
                throw ApiError(405, 405, u"This method is not allowed here."_s);
            throw ApiError::notFound(u"Not found."_s);
        }
        caller = authorize(request, *match.route);
        if (match.route->read) {
            // The empty response returned here is never sent; setting `read` sends control to the
            // pool below.
            read = match.route;
            params = match.params;
            return HttpResponse();
        }
        return envelopeOk(match.route->handler(RouteContext{request, match.params, caller}));
    });
    if (!read)
        return finish(connection, request, response, drop);
    // The job outlives this call, so it owns copies of the request, parameters and caller. `read`
    // still points at the router's route, which must stay in place while jobs run. The worker has
    // its own guarded(), since the one above has already returned and could not catch what the
    // read throws.
    QPointer<HttpConnection> alive(connection);
    reads_->run(
        [read, request, params, caller](Database *db) {
            return guarded(request, [&] {
                if (!db)
                    throw StorageError(u"no read connection"_s);
                const RouteContext route{request, params, caller};
                return envelopeOkText(read->read(ReadContext{route, *db}));
            });
        },
        [this, alive, request, drop](const HttpResponse &answered) { finish(alive, request, answered, drop); },
        fault && fault->holdOnWorker);
}

// Counted and logged when answered, also when the client has gone meanwhile.
void Service::finish(HttpConnection *connection, const HttpRequest &request, const HttpResponse &response,
                     bool drop) {
    // Calls to the test controls are neither counted nor logged, which keeps them out of the
    // traffic a test looks at.
    if (!request.path.startsWith(u"/__dev/"_s)) {
        requests_.record(request.method, request.path, response.status, drop);
        log::info(QString::fromLatin1(request.method) + u" "_s + loggablePath(request.path) + u" "_s +
                  QString::number(response.status) + (drop ? u" (dropped)"_s : QString()));
    }
    // The pointer is null when the client left while a read was on its worker.
    if (!connection)
        return;
    if (drop)
        connection->drop();
    else
        connection->respond(response);
}

// `present` tells a missing header from an unusable one. "Bearer abc" verifies "abc"; "Basic abc"
// returns no caller but sets `present`, which authorize() needs for optional users.
std::optional<Caller> Service::bearerCaller(const QByteArray &authorization, bool &present) {
    present = !authorization.isEmpty();
    if (!authorization.startsWith("Bearer "))
        return std::nullopt;
    return tokens_->verifyAccess(QString::fromLatin1(authorization.mid(7).trimmed()));
}

// Both conditions must hold: a caller on this machine and the right key. The comparison takes
// constant time so that its duration does not reveal how much of a guess was right.
bool Service::devAllowed(const HttpRequest &request) const {
    return request.remoteAddress.isLoopback() &&
           crypto::constantTimeEquals(request.header("x-plix-dev-key"), adminKey_.toUtf8());
}

std::optional<Caller> Service::authorize(const HttpRequest &request, const Route &route) {
    switch (route.access) {
    case Access::Public:
        break;
    case Access::User:
    case Access::OptionalUser: {
        bool present = false;
        auto caller = bearerCaller(request.header("authorization"), present);
        // On an OptionalUser route a request without the header goes on as a guest, but one with a
        // bad or expired token gets 401 instead of being quietly treated as a guest.
        if (!caller && (present || route.access == Access::User))
            throw ApiError::unauthorized();
        return caller;
    }
    case Access::Dev:
        if (!devAllowed(request))
            throw ApiError::forbidden(u"The test-control surface needs the admin key."_s);
        break;
    }
    return std::nullopt;
}

// Checks path, fault, subprotocol and token in that order. Each refusal is an ordinary HTTP
// response, so all of them must come before the socket is taken from the connection.
void Service::handleUpgrade(HttpConnection *connection, const HttpRequest &request) {
    const auto reject = [&](const ApiError &error) {
        requests_.record(request.method, request.path, error.httpStatus(), false);
        log::info(u"GET "_s + loggablePath(request.path) + u" "_s + QString::number(error.httpStatus()));
        connection->respond(envelopeError(error));
    };
    if (request.path != u"/ws"_s)
        return reject(ApiError::notFound(u"Not found."_s));
    // Only a fault with an HTTP status has an effect on an upgrade; other fault settings are not
    // applied here.
    if (const auto fault = faults_.take(request.method, request.path); fault && fault->httpStatus != 0)
        return reject(ApiError(fault->httpStatus, fault->code, fault->message));
    QStringList offered;
    // A browser cannot set an Authorization header on a WebSocket, so the token is offered as one
    // more subprotocol: "a, bearer.xyz" becomes the entries "a" and "bearer.xyz".
    for (const auto &item : request.header("sec-websocket-protocol").split(','))
        offered.append(QString::fromLatin1(item.trimmed()));
    if (!offered.contains(RealtimeHub::kSubprotocol))
        return reject(ApiError::badRequest(u"The realtime subprotocol is missing."_s));
    std::optional<Caller> caller;
    // If several bearer entries are offered, the last one decides.
    for (const auto &protocol : offered) {
        if (protocol.startsWith(u"bearer."_s))
            caller = tokens_->verifyAccess(protocol.mid(7));
    }
    if (!caller)
        return reject(ApiError::unauthorized());
    requests_.record(request.method, request.path, 101, false);
    log::info(u"GET /ws 101"_s);
    // Nothing has been written to the client yet: from here the hub has the socket and the
    // verified caller. A null socket is skipped.
    QTcpSocket *socket = connection->takeSocket();
    if (socket)
        hub_->accept(socket, *caller, clientTypeOf(request), request.queryValue(u"imBigOctopus"_s) == u"1"_s);
}

} // namespace plix::devserver
