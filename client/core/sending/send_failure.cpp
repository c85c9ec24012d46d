#include "core/sending/send_failure.h"

#include "core/env/api_response.h"
#include "core/errors/error.h"
#include "core/im/endpoint_registry.h"
#include "core/islands/island_send_rules.h"
#include "core/uploads/upload_error.h"

using namespace Qt::StringLiterals;

namespace plix {

SendFailure classifySendFailure(const std::exception_ptr &error, Market market) {
    SendFailure out;
    out.rowKey = send_texts::kFailed;
    try {
        std::rethrow_exception(error);
    } catch (const ApiResponseError &api) {
        const double code = api.code();
        if (code == kCrossRegionConsentCode) {
            out.consentRequired = true;
            // This client has no consent page: the phone app asks for it.
            out.toastKey = market == Market::Overseas ? send_texts::kConsentTryLater : send_texts::kConsentOnPhone;
        } else if (code == kIslandUnsupportedCode) {
            out.toastKey = kIslandUnsupportedToast;
            out.retryable = false;
            out.refreshIslands = true;
        } else if (code == kIslandTextTooLongCode) {
            out.toastKey = kIslandTextTooLongToast;
        } else if (code == kIslandBusyCode) {
            out.toastKey = send_texts::kTryLater;
            out.refreshIslands = true;
        } else if (code == 400 && api.message() == kRiskBlockedMessage) {
            out.toastKey = send_texts::kRiskBlocked;
        } else if (isEndpointRejectedError(error)) {
            out.endpointRejected = true;
            out.resendable = true;
        } else {
            const int status = api.httpStatus().value_or(0);
            out.resendable = status >= 500 || status == 429 || status == 408;
            out.referenceRefused = status >= 400 && status < 500 && !out.resendable && status != 401;
        }
        if (!out.toastKey.isEmpty())
            out.rowKey = out.toastKey;
    } catch (const UploadError &upload) {
        // Storage and signatures fail and recover; a file the storage will
        // never take waits for the user.
        const UploadErrorCode code = upload.code();
        out.resendable = code == UploadErrorCode::UploadFailed || code == UploadErrorCode::SignatureFailed
                         || code == UploadErrorCode::Unknown;
        out.rowKey = code == UploadErrorCode::TooLarge ? send_texts::kMediaTooLarge : send_texts::kUploadFailed;
    } catch (const Error &other) {
        if (other.name() == u"MediaKeepError") {
            // Its file is gone: no try can send it.
            out.retryable = false;
            out.rowKey = send_texts::kMediaGone;
            return out;
        }
        // A time-out, the network, or an answer that did not read: the service
        // may have stored the message, and a resend under the same id is
        // answered with that record.
        out.resendable = true;
        out.rowKey = other.name() == u"MessageSendTimeoutError" ? send_texts::kTimedOut : send_texts::kOffline;
    } catch (...) {
        out.resendable = true;
    }
    return out;
}

QString sendFailureReason(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiResponseError &api) {
        return u"%1 (code %2)"_s.arg(api.name(), QString::number(api.code(), 'f', 0));
    } catch (const Error &other) {
        return other.name() + u": "_s + other.message();
    } catch (const std::exception &other) {
        return QString::fromLocal8Bit(other.what());
    } catch (...) {
        return u"unknown failure"_s;
    }
}

} // namespace plix
