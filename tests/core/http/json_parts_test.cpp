// Large answers parsed in parts on a pool read exactly as one whole parse,
// and whatever a whole parse refuses is left to it, so it is still refused.
#include "core/http/http_transport.h"
#include "core/http/json_parts.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QThreadPool>

#include <gtest/gtest.h>

using namespace plix;

namespace {

// Elements whose strings hold everything a careless cut would trip on.
QByteArray elements(int count) {
    QByteArray out = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ",\n ";
        out += R"({"id":")" + QByteArray::number(i)
            + R"(","text":"a \"quoted\" ], {comma, } [ \\","nested":{"list":[1,2.5,{"x":"]"}],"ok":true}})";
    }
    return out + "]";
}

class JsonParts : public ::testing::Test {
protected:
    JsonParts() { pool.setMaxThreadCount(3); }
    QThreadPool pool;
    const QByteArray cards = elements(4'000);
};

TEST_F(JsonParts, ReadsAsOneWholeParse) {
    const QByteArray bodies[] = {
        R"({"code":0,"data":)" + cards + R"(,"message":"ok"})",
        " \n" + cards + " \n",
        R"({"small":[1,2],"data":)" + cards + R"(,"after":{"deep":[[3]]}})",
    };
    for (const QByteArray &body : bodies) {
        const std::optional<QJsonValue> inParts = parseJsonInParts(body, &pool);
        ASSERT_TRUE(inParts) << body.left(40).constData();
        EXPECT_EQ(*inParts, parseJsonBody(body)) << body.left(40).constData();
        EXPECT_EQ(parseJsonBody(body, &pool), parseJsonBody(body));
    }
}

TEST_F(JsonParts, LeavesUnclearShapesToTheWholeParse) {
    const QByteArray bodies[] = {
        R"({"data":[],"data":)" + cards + "}",       // which "data" wins is the parser's call
        R"({"d\u0061ta":)" + cards + "}",            // a name that only the parser can read
        elements(10),                               // too small to be worth it
    };
    for (const QByteArray &body : bodies) {
        EXPECT_FALSE(parseJsonInParts(body, &pool)) << body.left(40).constData();
        EXPECT_EQ(parseJsonBody(body, &pool), parseJsonBody(body)) << body.left(40).constData();
    }
}

TEST_F(JsonParts, WhatAWholeParseRefusesIsStillRefused) {
    const qsizetype middle = cards.indexOf(",\n ", cards.size() / 2);
    const QByteArray broken[] = {
        R"({"data":)" + QByteArray(cards).insert(middle, ",") + "}",   // an empty element
        R"({"data":)" + QByteArray(cards).insert(cards.size() - 1, ",") + "}", // a trailing comma
        R"({"data":)" + QByteArray(cards).replace(middle - 1, 1, "]") + "}",   // a mismatched close
        R"({"data":)" + cards + "} x",                                        // text after the end
        R"({"data":)" + cards + R"(,"end":"open})",                           // an open string
        cards.left(cards.size() - 1),                                          // an open array
    };
    for (const QByteArray &body : broken) {
        EXPECT_FALSE(parseJsonInParts(body, &pool));
        EXPECT_THROW(parseJsonBody(body, &pool), Error);
    }
}

} // namespace
