/*
 * Turns one string into a percent-encoded URL path segment. encodePathComponent rejects values
 * that cannot be a segment, then walks the UTF-16 units. Unreserved units are copied; the rest
 * become code points, joining surrogate pairs, which are split into UTF-8 bytes and written as
 * %XX.
 */
#include "core/text/path_component.h"

#include <QtCore/QChar>

using namespace Qt::StringLiterals;

namespace plix {

namespace {

constexpr bool isUnreserved(char16_t c) noexcept {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-'
        || c == u'_' || c == u'.' || c == u'!' || c == u'~' || c == u'*' || c == u'\'' || c == u'('
        || c == u')';
}

void appendEscapedByte(QString &out, uint byte) {
    static constexpr char16_t hex[] = u"0123456789ABCDEF";
    out.append(u'%');
    out.append(QChar(hex[byte >> 4]));
    out.append(QChar(hex[byte & 0x0F]));
}

// The lead byte marks the sequence length and each following byte carries 6 bits. U+00E9 gives
// 0xC0 | 3 = C3 and 0x80 | 0x29 = A9, so %C3%A9. The caller must not pass a lone surrogate.
void appendEscapedCodePoint(QString &out, char32_t cp) {
    if (cp < 0x80) {
        appendEscapedByte(out, cp);
    } else if (cp < 0x800) {
        appendEscapedByte(out, 0xC0 | (cp >> 6));
        appendEscapedByte(out, 0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        appendEscapedByte(out, 0xE0 | (cp >> 12));
        appendEscapedByte(out, 0x80 | ((cp >> 6) & 0x3F));
        appendEscapedByte(out, 0x80 | (cp & 0x3F));
    } else {
        appendEscapedByte(out, 0xF0 | (cp >> 18));
        appendEscapedByte(out, 0x80 | ((cp >> 12) & 0x3F));
        appendEscapedByte(out, 0x80 | ((cp >> 6) & 0x3F));
        appendEscapedByte(out, 0x80 | (cp & 0x3F));
    }
}

} // namespace

InvalidPathComponentError::InvalidPathComponentError(QString message)
    : Error(u"InvalidPathComponentError"_s, std::move(message)) {}

QString encodePathComponent(QStringView component) {
    if (component.isEmpty())
        throw InvalidPathComponentError(u"Path component must not be empty"_s);
    // Dots are copied unescaped, so these two must be refused here. A slash needs no check, as it
    // becomes %2F.
    if (component == u"." || component == u"..")
        throw InvalidPathComponentError(u"Path component must not be \".\" or \"..\""_s);

    QString out;
    // Enough for ASCII, where a unit grows to at most three characters. Other text can need nine
    // per unit and reallocate.
    out.reserve(component.size() * 3);
    for (qsizetype i = 0; i < component.size(); ++i) {
        const char16_t c = component[i].unicode();
        if (isUnreserved(c)) {
            out.append(QChar(c));
        } else if (QChar::isHighSurrogate(c) && i + 1 < component.size()
                   && QChar::isLowSurrogate(component[i + 1].unicode())) {
            appendEscapedCodePoint(out, QChar::surrogateToUcs4(c, component[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(c)) {
            // Reached by a low surrogate with no high one before it, or a high one not followed by
            // a low one.
            throw InvalidPathComponentError(u"Path component is not valid UTF-16"_s);
        } else {
            appendEscapedCodePoint(out, c);
        }
    }
    return out;
}

} // namespace plix
