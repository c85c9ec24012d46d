#include "core/text/bidi_isolate.h"

namespace plix {

namespace {

constexpr char16_t kLeftToRightIsolate = 0x2066;
constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopDirectionalIsolate = 0x2069;

} // namespace

QString isolateBidi(const QString &text) {
    if (text.isEmpty())
        return text;
    QString out;
    out.reserve(text.size() + 2);
    out.append(QChar(kFirstStrongIsolate));
    int open = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= kLeftToRightIsolate && u <= kFirstStrongIsolate) {
            ++open;
        } else if (u == kPopDirectionalIsolate) {
            // One closing mark too many would end our run early.
            if (open == 0)
                continue;
            --open;
        }
        out.append(c);
    }
    // An isolate closes the embeddings and overrides opened inside it.
    for (; open > 0; --open)
        out.append(QChar(kPopDirectionalIsolate));
    out.append(QChar(kPopDirectionalIsolate));
    return out;
}

} // namespace plix
