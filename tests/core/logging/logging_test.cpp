#include "core/logging/categories.h"
#include "core/logging/log_handler.h"
#include "core/logging/redact.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

TEST(RedactSecrets, MasksTokensCodesPhonesAndEmails) {
    struct Row {
        QString in;
        QString out;
    };
    const Row rows[] = {
        {u"Authorization: Bearer abc.DEF-ghi_123~+/=="_s, u"Authorization: Bearer [redacted]"_s},
        {u"bearer\tx1y2z3w4"_s, u"bearer\t[redacted]"_s},
        {u"token eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMDAxIn0.c2lnLW5hdHVyZQ ok"_s, u"token [redacted] ok"_s},
        {u"dev token abc.eyJzdWIiOiIxIn0.sig"_s, u"dev token [redacted]"_s},
        {u"k="_s + QString(20, u'a') + u'.' + QString(20, u'b') + u'.' + QString(20, u'c'), u"k=[redacted]"_s},
        {u"{\"accessToken\":\"a.b.c\",\"refreshToken\": \"r1\",\"userNo\":\"1001\"}"_s,
         u"{\"accessToken\":\"[redacted]\",\"refreshToken\": \"[redacted]\",\"userNo\":\"1001\"}"_s},
        {u"{\"access_token\":\"x\",\"id_token\":\"y\",\"token_type\":\"Bearer\"}"_s,
         u"{\"access_token\":\"[redacted]\",\"id_token\":\"[redacted]\",\"token_type\":\"Bearer\"}"_s},
        {u"{\"otp\": 123456, \"count\": 3}"_s, u"{\"otp\": \"[redacted]\", \"count\": 3}"_s},
        {u"{\"code\":\"482913\",\"phoneNumber\":\"5551234567\"}"_s,
         u"{\"code\":\"[redacted]\",\"phoneNumber\":\"[redacted]\"}"_s},
        {u"{\"password\":\"a\\\"b\",\"x\":1}"_s, u"{\"password\":\"[redacted]\",\"x\":1}"_s},
        {u"POST /api/auth/verify-otp?phoneNumber=5551234567&otp=123456&areaCode=1"_s,
         u"POST /api/auth/verify-otp?phoneNumber=[redacted]&otp=[redacted]&areaCode=1"_s},
        {u"client_id=app&client_secret=s3&code=4/0Ab&code_verifier=v&grant_type=authorization_code"_s,
         u"client_id=app&client_secret=[redacted]&code=[redacted]&code_verifier=[redacted]"
         u"&grant_type=authorization_code"_s},
        {u"callback ?state=abc&code=xyz#frag"_s, u"callback ?state=abc&code=[redacted]#frag"_s},
        {u"send-email-otp?email=mia%40example.com"_s, u"send-email-otp?email=[redacted]"_s},
        {u"signed in as Mia.Lee+test@example.co.uk now"_s, u"signed in as [email] now"_s},
        {u"to +86 138 0013 8000."_s, u"to [phone]."_s},
        {u"+1 (555) 123-4567"_s, u"[phone]"_s},
        {u"call (555) 123-4567"_s, u"call [phone]"_s},
        {u"mobile 138-0013-8000"_s, u"mobile [phone]"_s},
        {u"+447911123456"_s, u"[phone]"_s},
    };
    for (const Row &row : rows)
        EXPECT_EQ(plix::redactSecrets(row.in), row.out) << row.in.toStdString();
}

TEST(RedactSecrets, LeavesOrdinaryTextAlone) {
    const QString kept[] = {
        u"unread 12, seq 9007199254740991, at 1767225600000"_s,
        u"conversation g1001 message 550e8400-e29b-41d4-a716-446655440000"_s,
        u"2026-05-01T10:00:00.000+08:00 took 250 ms"_s,
        u"HTTP 429 code 40001, retry in 30 s"_s,
        u"{\"code\":0,\"message\":\"ok\",\"data\":{\"unreadCount\":12,\"conversationSeq\":42}}"_s,
        u"{\"code\": 40001, \"inviteCode\":\"ABCD12\", \"token_type\":\"Bearer\"}"_s,
        u"GET /api/im/conversations/g1/messages?afterSeq=42&limit=100&inviteCode=AB12"_s,
        u"version 1.11.1 on api.plix.example.com, +5 more, score +12, 1 + 2 = 3"_s,
        u"user 13800138000 spaces 3"_s, // a bare number cannot be told from an id
        u"refreshToken absent, no bearer token yet"_s, // prose, not a token
        QString(),
    };
    for (const QString &text : kept)
        EXPECT_EQ(plix::redactSecrets(text), text);
}

namespace {

QStringList captured;

void capture(QtMsgType, const QMessageLogContext &, const QString &message) {
    captured << message;
}

} // namespace

TEST(LogHandler, RedactsEveryMessageAndKeepsDebugOff) {
    captured.clear();
    qInstallMessageHandler(capture);
    plix::installLogHandler();
    plix::installLogHandler(); // a second call must not chain the handler to itself

    qCInfo(plix::lcHttp) << "refresh failed for Bearer abc123def456";
    qCWarning(plix::lcSession).noquote() << u"{\"otp\":\"123456\"}"_s;
    qCDebug(plix::lcCore) << "dropped";
    qInstallMessageHandler(nullptr);

    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) {
        EXPECT_FALSE(plix::lcCore().isDebugEnabled());
        EXPECT_EQ(captured, (QStringList{u"refresh failed for Bearer [redacted]"_s, u"{\"otp\":\"[redacted]\"}"_s}));
    }
    EXPECT_TRUE(plix::lcApp().isInfoEnabled());
    EXPECT_EQ(QString::fromLatin1(plix::lcApp().categoryName()), u"plix.app"_s);
}

namespace {

void printLine(QtMsgType, const QMessageLogContext &, const QString &message) {
    std::fprintf(stderr, "%s\n", qUtf8Printable(message));
}

void logWhileExiting() {
    qWarning("late line Bearer abc123def456ghi");
}

} // namespace

// Qt logs while it unloads plugins, after the thread's and the program's own
// destructors ran; the handler must still work and still redact then.
TEST(LogHandlerDeathTest, RedactsLinesLoggedWhileTheProcessExits) {
    EXPECT_EXIT(
        {
            qInstallMessageHandler(printLine);
            plix::installLogHandler();
            qWarning("early line");
            std::atexit(logWhileExiting);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "late line Bearer \\[redacted\\]");
}
