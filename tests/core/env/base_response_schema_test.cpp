/*
 * Checks that a reader for the data part can be wrapped into one for the whole envelope, which
 * reports failure codes and invalid data as different errors.
 */
#include "core/env/base_response_schema.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

struct Island {
    QString spaceNo;
};

Island readIsland(const QJsonValue &value) {
    // A value that is not an object becomes an empty one here, so it fails the spaceNo check too.
    const QJsonObject object = value.toObject();
    if (!object.value(u"spaceNo"_s).isString())
        schema::fail(u"spaceNo missing"_s);
    return {object.value(u"spaceNo"_s).toString()};
}

TEST(BaseResponseSchema, UnwrapsThenValidatesData) {
    auto read = baseResponseSchema(readIsland);
    EXPECT_EQ(read(QJsonDocument::fromJson(R"({"code":0,"data":{"spaceNo":"s1"}})").object()).spaceNo, u"s1"_s);
    EXPECT_THROW(read(QJsonDocument::fromJson(R"({"code":40401,"message":"gone"})").object()), ApiResponseError);
    try {
        read(QJsonDocument::fromJson(R"({"code":0,"data":{}})").object());
        ADD_FAILURE();
    } catch (const ValidationError &error) {
        // The reader names no path itself; the wrapper supplies the "data" prefix.
        EXPECT_TRUE(error.path().startsWith(u"data"_s)) << error.path().toStdString();
    }
}

} // namespace
} // namespace plix
