// Response bodies to JSON values: objects and arrays as they are, bare
// scalars too, and anything else refused whole.
#include "core/http/http_transport.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace plix;

namespace {

// Whitespace around the value is allowed, and null is a value in its own right, not a failure.
TEST(JsonBody, ReadsEveryTopLevelValue) {
    const struct {
        QByteArray body;
        QJsonValue expected;
    } cases[] = {
        {R"({"code":0,"data":[1]})", QJsonObject{{QStringLiteral("code"), 0}, {QStringLiteral("data"), QJsonArray{1}}}},
        {" \r\n\t[1,{\"a\":null}] ", QJsonArray{1, QJsonObject{{QStringLiteral("a"), QJsonValue::Null}}}},
        {"3", 3},
        {" \"text\" ", QStringLiteral("text")},
        {"null", QJsonValue::Null},
        {"false", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseJsonBody(c.body), c.expected) << c.body.constData();
}

// One value must fill the body: {"a":1} x is refused although it starts well, and an empty body
// throws rather than reading as null. [1],[2] is here because merely wrapping it in brackets would
// turn it into the valid [[1],[2]].
TEST(JsonBody, RefusesWhatIsNotOneJsonValue) {
    for (const QByteArray &body : {QByteArray(), QByteArray("  "), QByteArray("<html>"), QByteArray("{\"a\":1} x"),
                                  QByteArray("[1],[2]"), QByteArray("1],[2"), QByteArray("1 2"), QByteArray("{"),
                                  QByteArray("]")}) {
        EXPECT_THROW(parseJsonBody(body), Error) << body.constData();
    }
}

} // namespace
