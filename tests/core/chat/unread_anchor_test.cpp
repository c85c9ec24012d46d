#include "core/chat/unread_anchor.h"

#include "timeline_test_support.h"

#include <gtest/gtest.h>

namespace plix {
namespace {

using test::textRecord;

const QString kId = QStringLiteral("c-1");

TEST(UnreadAnchor, CountsOnlyOthersMessagesBackFromTheNewestTheListKnew) {
    // 1..20 from others, with the user's own, a service event, a recall and a
    // system line among them, and 21..22 newer than the list's snapshot.
    QList<ImMessage> records;
    for (qint64 seq = 1; seq <= 22; ++seq) {
        ImMessage r = textRecord(kId, seq);
        if (seq == 19)
            r.senderParticipantId = QStringLiteral("p-me");
        if (seq == 18)
            r.messageType = QStringLiteral("SYSTEM_EVENT");
        if (seq == 17)
            r.displayStatus = DisplayStatus::Recalled;
        if (seq == 16)
            r.senderParticipantId = QStringLiteral("p-system");
        records << r;
    }
    const MessageList list(records);
    const QSet<QString> system{QStringLiteral("p-system")};
    struct Case {
        qint64 count;
        std::optional<qint64> expected;
    };
    const Case cases[] = {{1, 20}, {2, 15}, {5, 12}, {12, 5}, {40, 1}, {0, std::nullopt}};
    for (const Case &c : cases)
        EXPECT_EQ(resolveFirstUnreadSeq(list, c.count, 20, QStringLiteral("p-me"), system), c.expected) << c.count;
    EXPECT_FALSE(shouldShowUnreadJump(9));
    EXPECT_TRUE(shouldShowUnreadJump(12));
}

} // namespace
} // namespace plix
