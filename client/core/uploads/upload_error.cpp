/*
 * Turns whatever an upload step threw into an UploadError, leaving an abort untouched so that
 * callers can tell it from a failure.
 */
#include "core/uploads/upload_error.h"

using namespace Qt::StringLiterals;

namespace plix {

UploadError::UploadError(UploadErrorCode code, QString message)
    : Error(u"UploadError"_s, std::move(message)), code_(code) {}

UploadError &UploadError::withHttpStatus(int status) {
    httpStatus_ = status;
    return *this;
}

void rethrowAsUploadError(std::exception_ptr error, UploadErrorCode during) {
    // UploadError is itself an Error, so its handler must stand before the general one, or its
    // code and HTTP status would be lost.
    try {
        std::rethrow_exception(error);
    } catch (const UploadError &) {
        throw;
    } catch (const AbortError &) {
        throw;
    } catch (const Error &e) {
        throw UploadError(during, e.message());
    } catch (const std::exception &) {
        throw UploadError(UploadErrorCode::Unknown, u"Upload failed"_s);
    }
}

} // namespace plix
