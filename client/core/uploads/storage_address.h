#pragma once

// Where a signed form may be posted, and the URL of what was stored.

#include "core/uploads/upload_signature.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

namespace plix {

// The storage host or read URL as a URL the client will talk to: https
// anywhere, http only on a loopback host (the local service), nothing else
// (no file:, no credentials in the authority). Throws UploadError
// (SignatureFailed) otherwise.
QUrl allowedStorageUrl(const QString &text);

// signUrl when given, else the host without trailing "/" and the key without
// leading "/" joined by one "/".
QString storedObjectUrl(const StorageFormSignature &signature);

} // namespace plix
