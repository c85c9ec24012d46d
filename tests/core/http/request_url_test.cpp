/*
 * Checks buildRequestUrl against a table of origins, paths and queries by comparing the whole URL
 * text.
 */
#include "core/http/request_url.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

TEST(RequestUrl, JoinsOriginPathAndEncodedQuery) {
    // A trailing slash on the origin is not doubled. Null and undefined values drop their key,
    // while 0 and the empty string stay, as in z=0&e=. A path that already has a query is
    // continued with &, and no bare ? is left when nothing remains.
    const struct {
        QString origin;
        QString path;
        QueryParams query;
        QString url;
    } cases[] = {
        {u"https://a.test/"_s, u"/api/x"_s, {}, u"https://a.test/api/x"_s},
        {u"https://a.test"_s, u"/api/x"_s, {}, u"https://a.test/api/x"_s},
        {u"https://a.test"_s, u"/api/x"_s,
         {{u"n"_s, QJsonValue::Null}, {u"z"_s, 0}, {u"e"_s, u""_s}, {u"u"_s, QJsonValue::Undefined}},
         u"https://a.test/api/x?z=0&e="_s},
        {u"https://a.test"_s, u"/api/x?page=2"_s, {{u"q"_s, u"a b"_s}}, u"https://a.test/api/x?page=2&q=a%20b"_s},
        {u"https://a.test"_s, u"/api/x"_s, {{u"k&=?"_s, u"é/#+!*'()~"_s}},
         u"https://a.test/api/x?k%26%3D%3F=%C3%A9%2F%23%2B!*'()~"_s},
        {u"https://a.test"_s, u"/api/x"_s, {{u"n"_s, QJsonValue::Null}}, u"https://a.test/api/x"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(buildRequestUrl(c.origin, c.path, c.query), c.url) << c.url.toStdString();
}

} // namespace
} // namespace plix
