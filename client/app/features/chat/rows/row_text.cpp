/*
 * Turns message strings and numbers into what a chat row can show, keeping no state between calls.
 * richText returns rendered HTML whole or, at the first tag it does not know, the escaped words
 * from plainFromHtml. Unusable input gives an empty string or a default size, not an error.
 */
#include "app/features/chat/rows/row_text.h"

#include "app/features/chat/rows/web_links.h"
#include "core/text/bidi_isolate.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace plix::app {

bool RowText::hasWebLink(const QString &text) {
    // The substring test lets a text without "http" skip the full scan, which copies the links it
    // finds.
    return text.contains(u"http"_s, Qt::CaseInsensitive) && !findWebLinks(text).isEmpty();
}

QString RowText::webLinkAt(const QString &text, int position) {
    return plix::app::webLinkAt(text, position);
}

namespace {

// `tag` is what stands between '<' and '>', compared exactly: "br/" passes, "br /" and "BR" do
// not.
bool allowedTag(QStringView tag) {
    static const QStringView kBare[] = {u"p", u"br", u"br/", u"hr", u"hr/", u"ul", u"ol", u"li", u"h1", u"h2",
                                        u"h3", u"h4", u"h5", u"h6", u"pre", u"code", u"blockquote", u"table",
                                        u"thead", u"tbody", u"tr", u"th", u"td", u"em", u"strong", u"s", u"a"};
    if (tag.startsWith(u'/'))
        tag = tag.mid(1);
    for (QStringView bare : kBare) {
        if (tag == bare)
            return true;
    }
    // The two attributes the rendering writes, each alone on its tag.
    static const QRegularExpression link(uR"(^a href="[^"<>]*"$)"_s);
    // Nine digits at most, so the number fits a 32-bit int.
    static const QRegularExpression list(uR"(^ol start="[0-9]{1,9}"$)"_s);
    const QString whole = tag.toString();
    return link.match(whole).hasMatch() || list.match(whole).hasMatch();
}

} // namespace

QString RowText::richText(const QString &html) {
    qsizetype i = 0;
    while ((i = html.indexOf(u'<', i)) >= 0) {
        // The first '>' ends the tag even inside quotes; an href holding one is cut there, loses
        // its closing quote and fails the match.
        const qsizetype end = html.indexOf(u'>', i);
        if (end < 0 || !allowedTag(QStringView(html).mid(i + 1, end - i - 1)))
            return plainFromHtml(html).toHtmlEscaped();
        i = end + 1;
    }
    return html;
}

// The rich text is our own rendering, where every text node is escaped, so
// dropping the tags and decoding the five entities gives back the words.
QString RowText::plainFromHtml(const QString &html) {
    QString plain;
    plain.reserve(html.size());
    bool inTag = false;
    for (qsizetype i = 0; i < html.size(); ++i) {
        const QChar c = html[i];
        if (inTag) {
            inTag = c != u'>';
            continue;
        }
        if (c == u'<') {
            // Block ends read as a space between words.
            const QStringView rest = QStringView(html).mid(i + 1, 4);
            if (rest.startsWith(u"/p") || rest.startsWith(u"br") || rest.startsWith(u"/li") || rest.startsWith(u"/h"))
                plain += u' ';
            inTag = true;
            continue;
        }
        if (c == u'&') {
            // Each entity is decoded once: "&amp;lt;" gives "&lt;", not "<", because i moves past
            // the whole of "&amp;".
            static const std::pair<QStringView, QChar> kEntities[] = {
                {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&amp;", u'&'}, {u"&quot;", u'"'}, {u"&#39;", u'\''},
                {u"&#x27;", u'\''}, {u"&nbsp;", u' '}};
            bool decoded = false;
            for (const auto &[entity, ch] : kEntities) {
                if (QStringView(html).mid(i).startsWith(entity)) {
                    plain += ch;
                    i += entity.size() - 1;
                    decoded = true;
                    break;
                }
            }
            if (decoded)
                continue;
        }
        plain += c;
    }
    return plain.simplified();
}

QString RowText::isolated(const QString &name) { return isolateBidi(name); }

QString RowText::duration(double ms) {
    // Written as a negated comparison so that NaN is refused too.
    if (!(ms > 0) || !std::isfinite(ms))
        return {};
    // Rounded before it is split, so 59600 ms reads "1:00" and not "0:60"; 3725000 ms gives
    // "1:02:05".
    const qint64 seconds = qint64(std::llround(ms / 1000.0));
    const qint64 h = seconds / 3600;
    const qint64 m = seconds / 60 % 60;
    const qint64 s = seconds % 60;
    const auto two = [](qint64 n) { return u"%1"_s.arg(n, 2, 10, QChar(u'0')); };
    if (h > 0)
        return u"%1:%2:%3"_s.arg(h).arg(two(m), two(s));
    return u"%1:%2"_s.arg(m).arg(two(s));
}

QSizeF RowText::mediaBox(double width, double height, double maxSide, double minSide) {
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) {
        width = maxSide;
        height = maxSide * 3 / 4;
    }
    // The 1.0 keeps small pictures from being enlarged. With maxSide 400 and minSide 120, 4000 x
    // 1000 scales by 0.1 to 400 x 100, and the clamp lifts the height to 120.
    const double scale = std::min({1.0, maxSide / width, maxSide / height});
    return {std::clamp(std::round(width * scale), minSide, maxSide),
            std::clamp(std::round(height * scale), minSide, maxSide)};
}

QString RowText::mediaSource(const QString &url, bool localAllowed) {
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return {};
    const QString scheme = parsed.scheme();
    if ((scheme == u"https" || scheme == u"http") && !parsed.host().isEmpty())
        return url;
    // A host in a file URL names another machine, so only URLs without one count as local.
    if (localAllowed && scheme == u"file" && parsed.host().isEmpty())
        return url;
    return {};
}

} // namespace plix::app
