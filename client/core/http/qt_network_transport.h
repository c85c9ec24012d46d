#pragma once

#include "core/http/http_transport.h"

#include <QtNetwork/QNetworkAccessManager>

namespace plix {

// HttpTransport on one QNetworkAccessManager. TLS is verified by Qt and no
// certificate error is ever ignored; redirects are followed only within the
// same origin so a bearer token never travels to another host.
class QtNetworkTransport final : public HttpTransport {
public:
    QtNetworkTransport();

    QCoro::Task<TransportResponse> send(TransportRequest request) override;

private:
    QNetworkAccessManager manager_;
};

} // namespace plix
