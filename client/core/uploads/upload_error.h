#pragma once

#include "core/errors/error.h"

#include <exception>

namespace plix {

enum class UploadErrorCode {
    InvalidInput,    // a required field is empty
    SignatureFailed, // the signature request failed or its answer was unusable
    UploadFailed,    // the storage refused the form, or the connection stalled
    TooLarge,        // the prepared file is above the byte cap
    TranscodeFailed, // a HEIC file could not be turned into a JPEG
    Unknown,
};

// A failure of preparing or uploading an attachment. The message never holds
// a URL, a policy or a signature.
class UploadError : public Error {
public:
    UploadError(UploadErrorCode code, QString message);
    UploadErrorCode code() const noexcept { return code_; }
    // The storage's HTTP status when it answered; 0 otherwise.
    int httpStatus() const noexcept { return httpStatus_; }
    UploadError &withHttpStatus(int status);

private:
    UploadErrorCode code_;
    int httpStatus_ = 0;
};

// Any failure of an upload as an UploadError: an UploadError as it is, an
// abort rethrown unchanged (callers treat it as silent), anything else
// classified by where it came from (`during`).
[[noreturn]] void rethrowAsUploadError(std::exception_ptr error, UploadErrorCode during);

} // namespace plix
