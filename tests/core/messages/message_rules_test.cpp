/*
 * Pins down the rules that pick between a known and an incoming copy of a message or an image,
 * with no cache involved. Each table feeds pairs of values to one rule and compares the outcome,
 * so rows are independent and their order means nothing. The remaining checks settle which image
 * states still count as pending and which state a quote shows for the status of the message it
 * quotes.
 */
#include "core/messages/message_rules.h"

#include "message_builders.h"

#include <gtest/gtest.h>

namespace plix {
namespace {

using test::managedImage;
using IS = ImageState;

// The terminal flag weighs more than the number: a terminal known state at 2 refuses a plain
// candidate at 9 and one with no number, but takes a terminal candidate at 2. A terminal candidate
// gets no free pass either, since 3 is refused against a known 4. If neither check forbids it, a
// missing number on either side is accepted.
TEST(MessageRules, VersionGate) {
    struct Row {
        VersionState known;
        VersionState candidate;
        bool accepted;
    };
    const Row rows[] = {
        {{4, false}, {3, false}, false},
        {{4, false}, {4, false}, true},
        {{4, false}, {5, false}, true},
        {{std::nullopt, false}, {1, false}, true},
        {{4, false}, {std::nullopt, false}, true},
        {{2, true}, {9, false}, false},
        {{2, true}, {std::nullopt, false}, false},
        {{2, true}, {2, true}, true},
        {{4, false}, {3, true}, false},
        {{2, false}, {3, true}, true},
    };
    for (const Row &row : rows) {
        // A missing version prints as -1 and the flag follows without a space, so the first row
        // reads "4false -> 3false".
        SCOPED_TRACE(testing::Message() << row.known.currentVersion.value_or(-1) << row.known.terminal << " -> "
                                        << row.candidate.currentVersion.value_or(-1) << row.candidate.terminal);
        EXPECT_EQ(acceptsMessageVersion(row.known, row.candidate), row.accepted);
    }
}

TEST(MessageRules, ImageRevision) {
    ImImage plain;
    plain.url = QStringLiteral("https://plain");
    const ImImage ready2 = managedImage("a", 2, IS::Ready, "https://2");
    // Carries no revision and still replaces revision 2, because it is unavailable. A ready image
    // without a revision loses in the table below.
    const ImImage lost = managedImage("a", std::nullopt, IS::Unavailable);
    struct Row {
        const char *name;
        ImImage known;
        ImImage candidate;
        bool keepsKnown;
    };
    const Row rows[] = {
        {"candidate without media id", ready2, plain, false},
        {"known without media id", plain, ready2, false},
        {"different media ids", ready2, managedImage("b", 1, IS::Pending), false},
        {"unavailable without revision", ready2, lost, false},
        {"lower revision", ready2, managedImage("a", 1, IS::Ready, "https://1"), true},
        {"missing revision counts as -1", ready2, managedImage("a", std::nullopt, IS::Ready, "https://x"), true},
        {"same revision pending", ready2, managedImage("a", 2, IS::Pending), true},
        {"same revision retrying", ready2, managedImage("a", 2, IS::UnavailableRetrying), true},
        {"same revision ready without URL", ready2, managedImage("a", 2, IS::Ready), true},
        {"same revision unavailable", ready2, managedImage("a", 2, IS::Unavailable), false},
        {"same revision ready with URL", ready2, managedImage("a", 2, IS::Ready, "https://2b"), false},
        {"pending known, same revision ready", managedImage("a", 2, IS::Pending), ready2, false},
        {"higher revision pending", ready2, managedImage("a", 3, IS::Pending), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Comparing whole images also catches a merge that mixes fields of both sides; the result
        // must equal one of the two.
        EXPECT_EQ(mergeImageProjection(row.known, row.candidate), row.keepsKnown ? row.known : row.candidate);
    }
}

TEST(MessageRules, PendingImagesAndQuoteStates) {
    EXPECT_TRUE(isPendingImage(managedImage("a", 1, IS::Pending)));
    EXPECT_TRUE(isPendingImage(managedImage("a", 1, IS::UnavailableRetrying)));
    // Ready alone is not enough: without a URL there is nothing to show yet, so the image still
    // counts as pending.
    EXPECT_TRUE(isPendingImage(managedImage("a", 1, IS::Ready)));
    EXPECT_FALSE(isPendingImage(managedImage("a", 1, IS::Ready, "https://x")));
    EXPECT_FALSE(isPendingImage(managedImage("a", 1, IS::Unavailable)));

    using S = DisplayStatus;
    EXPECT_EQ(quoteStateForStatus(S::Normal), QuoteState::Available);
    EXPECT_EQ(quoteStateForStatus(S::Edited), QuoteState::Available);
    EXPECT_EQ(quoteStateForStatus(S::Recalled), QuoteState::Recalled);
    EXPECT_EQ(quoteStateForStatus(S::Deleted), QuoteState::Unavailable);
    EXPECT_EQ(quoteStateForStatus(S::Redacted), QuoteState::Unavailable);
    EXPECT_EQ(quoteStateForStatus(S::Unknown), QuoteState::Unavailable);
    // An absent status is treated like an unknown one.
    EXPECT_EQ(quoteStateForStatus(std::nullopt), QuoteState::Unavailable);
}

} // namespace
} // namespace plix
