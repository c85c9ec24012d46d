/*
 * Checks how a response envelope is opened: code 0 yields the data, another numeric code throws
 * ApiResponseError, and a body without a numeric code throws a plain Error. The HTTP status does
 * not decide the result; it is only carried along in the error. The tables pair a body with the
 * exact error fields expected from it.
 */
#include "core/env/api_response.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Suits object texts only, since object() returns an empty object for anything else; the array,
// number and null bodies below are therefore built directly.
QJsonValue json(const char *text) {
    return QJsonDocument::fromJson(text).object();
}

TEST(UnwrapBaseResponse, SuccessReturnsDataWhateverTheStatus) {
    // Status 500 is ignored because the code is 0. Null data and absent data both come back as
    // null.
    EXPECT_EQ(unwrapBaseResponse(json(R"({"code":0,"message":"","data":{"a":1}})"), 500),
              QJsonValue(QJsonObject{{u"a"_s, 1}}));
    EXPECT_TRUE(unwrapBaseResponse(json(R"({"code":0,"data":null})")).isNull());
    EXPECT_TRUE(unwrapBaseResponse(json(R"({"code":0})")).isNull());
}

TEST(UnwrapBaseResponse, NonEnvelopesAreMalformed) {
    // The string "0" is not accepted as a code, and an object without code fails in the same way
    // as a body that is no object.
    const QJsonValue bodies[] = {json(R"({"code":"0","data":null})"), json(R"({"data":1})"), QJsonValue(),
                                 QJsonValue(QJsonArray{0}), QJsonValue(0)};
    for (const QJsonValue &body : bodies) {
        try {
            unwrapBaseResponse(body);
            ADD_FAILURE() << "unwrapped a non-envelope";
        } catch (const ApiResponseError &) {
            ADD_FAILURE() << "a malformed body must not be an ApiResponseError";
        } catch (const Error &error) {
            EXPECT_EQ(error.message(), u"Malformed BaseResponse: missing numeric `code`"_s);
        }
    }
}

TEST(UnwrapBaseResponse, FailureCodesBecomeApiResponseErrors) {
    // An empty message is kept, while a missing one becomes "request failed". For code 429 with
    // null data, the top-level retryAfterSeconds 30 and limitScope are gathered into a data
    // object; data that is already an object stays as it is. With code 400 the array [1] passes
    // through and the top-level 9 is dropped.
    const struct {
        const char *body;
        std::optional<int> status;
        double code;
        QString message;
        QJsonValue data;
    } cases[] = {
        {R"({"code":40001,"message":"","data":{"gate":"x"}})", 200, 40001, u""_s, QJsonObject{{u"gate"_s, u"x"_s}}},
        {R"({"code":40001,"data":null})", std::nullopt, 40001, u"request failed"_s, QJsonValue::Null},
        {R"({"code":429,"message":"too many","data":null,"retryAfterSeconds":30,"limitScope":"destination"})", 429,
         429, u"too many"_s, QJsonObject{{u"retryAfterSeconds"_s, 30}, {u"limitScope"_s, u"destination"_s}}},
        {R"({"code":429,"message":"slow","data":{"retryAfterSeconds":5}})", 429, 429, u"slow"_s,
         QJsonObject{{u"retryAfterSeconds"_s, 5}}},
        {R"({"code":400,"message":"bad","data":[1],"retryAfterSeconds":9})", 400, 400, u"bad"_s, QJsonArray{1}},
    };
    for (const auto &c : cases) {
        try {
            unwrapBaseResponse(json(c.body), c.status);
            ADD_FAILURE() << c.body;
        } catch (const ApiResponseError &error) {
            EXPECT_EQ(error.name(), u"ApiResponseError"_s);
            EXPECT_EQ(error.code(), c.code) << c.body;
            EXPECT_EQ(error.message(), c.message) << c.body;
            EXPECT_EQ(error.data(), c.data) << c.body;
            EXPECT_EQ(error.httpStatus(), c.status) << c.body;
        }
    }
}

TEST(UnwrapBaseResponse, RateLimitRecordIsReadable) {
    try {
        unwrapBaseResponse(json(R"({"code":429,"message":"m","data":null,"retryAfterSeconds":30,"limitScope":"destination"})"));
    } catch (const ApiResponseError &error) {
        ASSERT_TRUE(error.rateLimit().has_value());
        EXPECT_EQ(error.rateLimit()->retryAfterSeconds, 30);
        EXPECT_EQ(error.rateLimit()->limitScope, u"destination"_s);
    }
    // The code decides, not the fields: with 400 there is no rate limit record, even though the
    // data holds retryAfterSeconds.
    EXPECT_FALSE(ApiResponseError(400, {}, QJsonObject{{u"retryAfterSeconds"_s, 1}}, {}).rateLimit());
}

} // namespace
} // namespace plix
