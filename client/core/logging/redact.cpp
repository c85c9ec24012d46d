#include "core/logging/redact.h"

#include <QtCore/QRegularExpression>

using namespace Qt::StringLiterals;

namespace plix {

namespace {

// Field names whose values are secret or personal in any form.
#define PLIX_SECRET_KEYS                                                                                   \
    u"(?:access[_-]?token|refresh[_-]?token|id[_-]?token|token|otp|otp[_-]?code|sms[_-]?code|"           \
    u"verify[_-]?code|verification[_-]?code|password|passwd|client[_-]?secret|code[_-]?verifier|"        \
    u"phone|phone[_-]?number|mobile|msisdn|e[_-]?mail)"

struct Rule {
    QRegularExpression pattern;
    QString replacement;
    QLatin1StringView hint; // the rule can only match text containing this (any case)
};

QList<Rule> *buildRules() {
    constexpr auto caseless = QRegularExpression::CaseInsensitiveOption;
    return new QList<Rule>{
        {QRegularExpression(u"\\b(bearer\\s+)[A-Za-z0-9\\-._~+/]{8,}=*"_s, caseless), u"\\1[redacted]"_s, "bearer"_L1},
        // JSON fields: "accessToken": "…" or "phone": 138…
        {QRegularExpression(u"(\"" PLIX_SECRET_KEYS u"\"\\s*:\\s*)(?:\"(?:[^\"\\\\]|\\\\.)*\"|-?\\d[\\d.eE+-]*)"_s,
                            caseless),
         u"\\1\"[redacted]\""_s, "\""_L1},
        {QRegularExpression(u"(\"code\"\\s*:\\s*)\"(?:[^\"\\\\]|\\\\.)*\""_s, caseless), u"\\1\"[redacted]\""_s,
         "\""_L1},
        // Query and form strings: ?otp=…&code=…
        {QRegularExpression(u"((?:^|[?&;\\s])(?:code|" PLIX_SECRET_KEYS u")=)[^&;#\\s\"']+"_s, caseless),
         u"\\1[redacted]"_s, "="_L1},
        // JWT-shaped: a JSON segment ("eyJ…") among three dot-separated base64url ones,
        // or three long segments.
        {QRegularExpression(u"\\b(?:eyJ[A-Za-z0-9_-]*\\.[A-Za-z0-9_-]+|[A-Za-z0-9_-]+\\.eyJ[A-Za-z0-9_-]*)"
                            u"\\.[A-Za-z0-9_-]*"_s),
         u"[redacted]"_s, "."_L1},
        {QRegularExpression(u"\\b[A-Za-z0-9_-]{16,}\\.[A-Za-z0-9_-]{16,}\\.[A-Za-z0-9_-]{16,}"_s), u"[redacted]"_s,
         "."_L1},
        {QRegularExpression(u"[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\\.[A-Za-z0-9-]+)*\\.[A-Za-z]{2,}"_s), u"[email]"_s,
         "@"_L1},
        // International numbers: "+" and 7 to 15 digits, single separators allowed.
        {QRegularExpression(u"(?<![\\w+])\\+(?:\\d[ \\-().]{0,2}){6,14}\\d(?!\\d)"_s), u"[phone]"_s, "+"_L1},
        {QRegularExpression(u"(?<!\\w)\\(\\d{3}\\)\\s?\\d{3}-\\d{4}(?![\\w-])"_s), u"[phone]"_s, "("_L1},
        {QRegularExpression(u"(?<![\\w-])\\d{3}-\\d{3,4}-\\d{4}(?![\\w-])"_s), u"[phone]"_s, "-"_L1},
    };
}

#undef PLIX_SECRET_KEYS

// Built once and never destroyed: Qt still logs while the process unloads
// its plugins, after every destructor of ours has run. Matching a constant
// QRegularExpression is safe from any thread.
const QList<Rule> &rules() {
    static const QList<Rule> *const list = buildRules();
    return *list;
}

} // namespace

QString redactSecrets(const QString &text) {
    QString out = text;
    for (const Rule &rule : rules()) {
        if (out.contains(rule.hint, Qt::CaseInsensitive))
            out.replace(rule.pattern, rule.replacement);
    }
    return out;
}

} // namespace plix
