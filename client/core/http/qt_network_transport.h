#pragma once

#include "core/http/http_transport.h"

#include <QtNetwork/QNetworkAccessManager>

namespace plix {

// HttpTransport on one QNetworkAccessManager. TLS is verified by Qt and no
// certificate error is ever ignored; redirects are followed only within the
// same origin so a bearer token never travels to another host. An answer
// longer than `maxResponseBytes` (announced or read so far) is aborted with
// ResponseTooLargeError, so a hostile or broken service cannot fill memory.
class QtNetworkTransport final : public HttpTransport {
public:
    // Far above any real answer (2,000 islands are about 2 MiB).
    static constexpr qint64 kDefaultMaxResponseBytes = 32 * 1024 * 1024;

    explicit QtNetworkTransport(qint64 maxResponseBytes = kDefaultMaxResponseBytes);

    QCoro::Task<TransportResponse> send(TransportRequest request) override;

private:
    qint64 maxResponseBytes_;
    QNetworkAccessManager manager_;
};

} // namespace plix
