#pragma once

#include "core/uploads/storage_transport.h"

#include <QtNetwork/QNetworkAccessManager>

namespace plix {

// StorageTransport on a QNetworkAccessManager of its own: no cookie jar, no
// redirects, TLS verified by Qt, the answer body cut at kMaxAnswerBytes.
class QtStorageTransport final : public StorageTransport {
public:
    static constexpr qint64 kMaxAnswerBytes = 16 * 1024;

    QtStorageTransport();
    QCoro::Task<StorageAnswer> post(StorageFormPost post) override;

private:
    QNetworkAccessManager manager_;
};

} // namespace plix
