/*
 * Rethrows the stored exception so that its type can pick the locale key; a null pointer gives an
 * empty string.
 */
#include "app/i18n/error_reason.h"

#include "core/env/api_response.h"
#include "core/errors/error.h"
#include "core/http/http_transport.h"

using namespace Qt::StringLiterals;

namespace plix::app {

QString errorReasonKey(const std::exception_ptr &failure) {
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const NetworkError &) {
        return u"error.unreachable"_s;
    } catch (const TimeoutError &) {
        return u"error.timeout"_s;
    } catch (const ApiResponseError &error) {
        // A missing HTTP status counts as 0 and reads as refused, like 404; 500 and 503 are
        // service trouble.
        if (error.httpStatus().value_or(0) >= 500)
            return u"error.serviceTrouble"_s;
        return u"error.refused"_s;
    } catch (const ValidationError &) {
        return u"error.unreadable"_s;
    } catch (...) {
    }
    return u"error.unknown"_s;
}

} // namespace plix::app
