// Long arrays read in parts on a pool give what readArray gives, and fail
// where it fails: at the first bad element.
#include "core/schema/array_in_parts.h"
#include "core/schema/schema.h"

#include <QtCore/QThreadPool>

#include <gtest/gtest.h>

using namespace plix;

namespace {

// Compares reading an array in parts on a three-thread pool with reading it whole, and checks that
// both agree on the result and that errors keep array order. readItem is the element reader for
// both: it demands an integer "n" and throws when that is missing or of another type.
qint64 readItem(const QJsonValue &value) {
    schema::Object o(value);
    return o.required("n", schema::integer);
}

QJsonArray items(int count) {
    QJsonArray array;
    for (int i = 0; i < count; ++i)
        array.append(QJsonObject{{QStringLiteral("n"), i}});
    return array;
}

TEST(ArrayInParts, ReadsWhatTheWholeArrayReads) {
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    const QJsonArray array = items(1'000);
    EXPECT_EQ(schema::readArrayInParts(&pool, array, readItem, 100), schema::readArray(array, readItem));
    EXPECT_EQ(schema::readArrayInParts(&pool, QJsonArray(), readItem, 100), QList<qint64>());
}

TEST(ArrayInParts, FailsAtTheFirstBadElement) {
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    QJsonArray array = items(1'000);
    // Two bad elements are planted so that a thread reaching 950 first cannot decide the outcome:
    // 700 must be the one reported, with its index in the whole array.
    array[950] = QJsonObject{{QStringLiteral("n"), QStringLiteral("x")}};
    array[700] = QJsonObject{};
    try {
        schema::readArrayInParts(&pool, array, readItem, 100);
        FAIL() << "read a bad array";
    } catch (const ValidationError &error) {
        EXPECT_EQ(error.path(), QStringLiteral("[700].n"));
    }
    EXPECT_THROW(schema::readArrayInParts(&pool, QJsonValue(3), readItem), ValidationError);
}

} // namespace
