#include "app/features/chat/rows/web_links.h"

#include "core/messages/markdown_text.h"

namespace plix::app {

namespace {

bool endsLink(QChar c) {
    return c.isSpace() || c.category() == QChar::Other_Control || c == u'<' || c == u'>' || c == u'"'
        || c == u'\u3002' || c == u'\uFF0C'; // ideographic full stop and comma close a sentence too
}

bool isTrailingPunctuation(QChar c) {
    return c == u'.' || c == u',' || c == u';' || c == u':' || c == u'!' || c == u'?' || c == u'\'';
}

// A closing bracket at the end belongs to the link only when the link opened it.
bool closesUnopened(QStringView link, QChar close) {
    const QChar open = close == u')' ? u'(' : close == u']' ? u'[' : u'{';
    return link.count(open) < link.count(close);
}

qsizetype schemeLengthAt(QStringView text, qsizetype i) {
    for (QStringView scheme : {QStringView(u"https://"), QStringView(u"http://")}) {
        if (text.mid(i, scheme.size()).compare(scheme, Qt::CaseInsensitive) == 0)
            return scheme.size();
    }
    return 0;
}

} // namespace

QList<WebLink> findWebLinks(QStringView text) {
    QList<WebLink> links;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype scheme = schemeLengthAt(text, i);
        // Latin letters before it make it part of a word ("xhttp://"); Han
        // text often runs into a link with no space.
        const QChar before = i > 0 ? text[i - 1] : QChar(u' ');
        const bool startsWord = !(before.isLetterOrNumber() && before.unicode() < 0x80) && before != u'_';
        if (scheme == 0 || !startsWord) {
            ++i;
            continue;
        }
        qsizetype end = i + scheme;
        while (end < text.size() && !endsLink(text[end]))
            ++end;
        QStringView link = text.mid(i, end - i);
        while (link.size() > scheme) {
            const QChar last = link.back();
            if (isTrailingPunctuation(last)
                || ((last == u')' || last == u']' || last == u'}') && closesUnopened(link, last)))
                link.chop(1);
            else
                break;
        }
        if (link.size() > scheme && isWebLink(link.toString()))
            links.append({i, link.size(), link.toString()});
        i = end;
    }
    return links;
}

QString webLinkAt(QStringView text, qsizetype position) {
    for (const WebLink &link : findWebLinks(text)) {
        if (position >= link.start && position < link.start + link.length)
            return link.url;
    }
    return {};
}

} // namespace plix::app
