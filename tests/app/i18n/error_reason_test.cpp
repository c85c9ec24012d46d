/*
 * Feeds errorReasonKey one failure of each kind and compares the text key it returns. The messages
 * passed in differ from the expected keys, so a message leaking through would fail the row.
 */
#include "app/i18n/error_reason.h"

#include "core/env/api_response.h"
#include "core/errors/error.h"
#include "core/http/http_transport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

// A failure shows its reason in plain words; the service's own message (which
// may hold a code or an address) never reaches the key.
TEST(ErrorReason, NamesTheReasonNotTheMessage) {
    struct Case {
        std::exception_ptr failure;
        QString key;
    };
    // For a service error the HTTP status decides, not the service's code: 503 is trouble on the
    // service's side, while 400, or no status at all, counts as refused. A null pointer means no
    // failure and gives an empty key.
    const Case cases[] = {
        {std::make_exception_ptr(plix::NetworkError(u"Connection refused to 10.0.0.1:8080"_s)), u"error.unreachable"_s},
        {std::make_exception_ptr(plix::TimeoutError()), u"error.timeout"_s},
        {std::make_exception_ptr(plix::ApiResponseError(1, u"Injected failure"_s, {}, 503)), u"error.serviceTrouble"_s},
        {std::make_exception_ptr(plix::ApiResponseError(40'001, u"code 40001"_s, {}, 400)), u"error.refused"_s},
        {std::make_exception_ptr(plix::ApiResponseError(7, u"no status"_s, {}, std::nullopt)), u"error.refused"_s},
        {std::make_exception_ptr(plix::ValidationError(u"data[0].id"_s, u"missing"_s)), u"error.unreadable"_s},
        {std::make_exception_ptr(std::runtime_error("boom")), u"error.unknown"_s},
        {nullptr, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(plix::app::errorReasonKey(c.failure), c.key) << c.key.toStdString();
}
