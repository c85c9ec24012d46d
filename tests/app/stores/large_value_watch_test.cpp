#include "app/root/large_value_watch.h"

#include "core/errors/error.h"
#include "core/storage/memory_key_value_store.h"
#include "support/await.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace plix::app;
using plix::test::await;

namespace {

struct Watched {
    Watched() {
        auto owned = std::make_unique<plix::MemoryKeyValueStore>();
        inner = owned.get();
        watch = std::make_unique<LargeValueWatch>(std::move(owned), [this] { ++notices; });
    }
    plix::MemoryKeyValueStore *inner = nullptr;
    std::unique_ptr<LargeValueWatch> watch;
    int notices = 0;
};

const QString kLarge(LargeValueWatch::kLargeChars, u'x');
const QString kSmall(LargeValueWatch::kLargeChars - 1, u'x');

} // namespace

// Only a large value read or written, and only once it went through: the
// kept island list, not the many small settings.
TEST(LargeValueWatch, NoticesLargeValuesOnceTheyWentThrough) {
    Watched w;
    await(w.watch->set(u"small"_s, kSmall));
    await(w.watch->get(u"small"_s));
    await(w.watch->get(u"missing"_s));
    EXPECT_EQ(w.notices, 0);

    await(w.watch->set(u"list"_s, kLarge));
    EXPECT_EQ(w.notices, 1);
    EXPECT_EQ(await(w.watch->get(u"list"_s)), kLarge);
    EXPECT_EQ(w.notices, 2);
    EXPECT_EQ(w.inner->entries().value(u"list"_s), kLarge);

    await(w.watch->removeMany({u"list"_s, u"small"_s}));
    EXPECT_TRUE(w.inner->entries().isEmpty());
    EXPECT_EQ(w.notices, 2);
}

// A write that failed copied nothing to free; the caller sees its error.
TEST(LargeValueWatch, AFailedWriteIsTheCallersErrorAndNoNotice) {
    Watched w;
    w.inner->setFailure(u"disk full"_s);
    EXPECT_THROW(await(w.watch->set(u"list"_s, kLarge)), plix::StorageError);
    EXPECT_EQ(w.notices, 0);
}
