#pragma once

#include "core/async/deferred.h"
#include "core/http/http_transport.h"

#include <QtCore/QList>

#include <functional>
#include <memory>

namespace plix::test {

// A transport that records every request. With `respond` set it answers at
// once; otherwise each request waits until the test answers it.
class FakeTransport final : public HttpTransport {
public:
    struct Pending {
        TransportRequest request;
        Deferred<TransportResponse> reply;
    };

    std::function<TransportResponse(const TransportRequest &)> respond;
    QList<TransportRequest> sent;
    QList<std::shared_ptr<Pending>> pending;

    QCoro::Task<TransportResponse> send(TransportRequest request) override {
        sent << request;
        if (respond)
            co_return respond(request);
        auto waiting = std::make_shared<Pending>(Pending{request, {}});
        pending << waiting;
        co_return co_await waiting->reply.wait(request.signal);
    }

    static TransportResponse json(int status, const char *body) {
        return {status, status >= 200 && status < 300, QByteArray(body)};
    }
    static TransportResponse ok(const char *data = "null") {
        return json(200, (QByteArray(R"({"code":0,"message":"","data":)") + data + "}").constData());
    }
};

} // namespace plix::test
