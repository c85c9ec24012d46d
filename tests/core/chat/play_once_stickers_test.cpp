/*
 * Checks the life of a play-once mark: mark() sets it, consume() uses it up, and a used id can't
 * be marked again.
 */
#include "core/chat/play_once_stickers.h"

#include <gtest/gtest.h>

namespace plix {
namespace {

TEST(PlayOnceStickers, AMarkedStickerPlaysOnceAndCannotBeMarkedAgain) {
    PlayOnceStickers registry;
    EXPECT_FALSE(registry.consume(QStringLiteral("m1"))) << "never marked";
    EXPECT_FALSE(registry.mark(QString()));
    EXPECT_TRUE(registry.mark(QStringLiteral("m1")));
    EXPECT_TRUE(registry.mark(QStringLiteral("m1"))) << "marking twice before playing is harmless";
    EXPECT_TRUE(registry.isMarked(QStringLiteral("m1")));
    EXPECT_TRUE(registry.consume(QStringLiteral("m1")));
    EXPECT_FALSE(registry.consume(QStringLiteral("m1"))) << "played once";
    // The registry has to remember used ids and not just drop the mark, or a repeated mark() would
    // let the sticker play again.
    EXPECT_FALSE(registry.mark(QStringLiteral("m1"))) << "consumed for the conversation's lifetime";
    EXPECT_FALSE(registry.isMarked(QStringLiteral("m1")));
    EXPECT_TRUE(registry.mark(QStringLiteral("m2"))) << "other ids are not affected";
}

} // namespace
} // namespace plix
