#pragma once

#include "devserver/http_request.h"

#include <QtCore/QJsonValue>
#include <QtCore/QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace plix::devserver {

enum class Access {
    Public,       // anyone
    User,         // a valid access token
    OptionalUser, // a valid access token when one is sent
    Dev,          // a loopback caller with the admin key
};

// The signed-in caller, taken from a verified access token.
struct Caller {
    QString userNo;
    QString sessionId;
};

struct RouteContext {
    const HttpRequest &request;
    QStringList params; // the {placeholders} of the pattern, in order
    std::optional<Caller> caller;

    const Caller &user() const { return *caller; }
};

// A handler returns the envelope's `data` or throws ApiError.
using RouteHandler = std::function<QJsonValue(const RouteContext &)>;

class Database;

// What a read route may touch on a worker thread: the request, the caller
// verified on the event loop, and the worker's own read-only connection, in
// one read transaction.
struct ReadContext {
    const RouteContext &route;
    Database &db;

    const Caller &user() const { return route.user(); }
};
// A read handler builds its answer, the JSON text of the envelope's `data`,
// only from its ReadContext (and from what never changes once the service
// listens), so any worker may run it.
using ReadHandler = std::function<QByteArray(const ReadContext &)>;

struct Route {
    QByteArray method;
    QStringList pattern; // segments; "{}" matches any one segment
    Access access;
    RouteHandler handler; // on the event loop; empty for a read route
    ReadHandler read;     // on a worker
};

// Method and path to route. Patterns are written "/api/im/conversations/{id}".
class Router {
public:
    void add(const QByteArray &method, const QString &pattern, Access access, RouteHandler handler);
    // A route that only reads the database and may run on a worker.
    void addRead(const QByteArray &method, const QString &pattern, Access access, ReadHandler handler);

    struct Match {
        const Route *route = nullptr;
        QStringList params;
        bool pathKnown = false; // some route has this path with another method
    };
    Match match(const HttpRequest &request) const;

private:
    void insert(Route route, const QString &pattern);

    std::vector<Route> routes_;
};

} // namespace plix::devserver
