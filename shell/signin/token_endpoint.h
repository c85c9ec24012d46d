#pragma once

#include "core/async/abort_signal.h"

#include <QCoro/QCoroTask>
#include <QtCore/QByteArray>
#include <QtCore/QUrl>

namespace plix::shell {

// The token endpoint's answer, whatever its status.
struct TokenAnswer {
    int httpStatus = 0;
    QByteArray body;
};

// Posts the form-encoded token request. Throws CommandError
// "exchange_failed" when no answer could be had.
class TokenEndpoint {
public:
    virtual ~TokenEndpoint() = default;
    virtual QCoro::Task<TokenAnswer> post(QUrl url, QByteArray form, AbortSignal signal) = 0;
};

} // namespace plix::shell
