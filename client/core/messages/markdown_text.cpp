/*
 * Decides by pattern whether a text looks like Markdown, and separately renders Markdown to HTML.
 * The heuristic tests each trimmed line first, then searches the whole text for inline spans.
 * Rendering passes UTF-8 to md4c, whose block, span and text callbacks append to one HTML string
 * in document order. Text is escaped as it is appended, and a link tag is written only when the
 * caller's check accepts the target.
 */
#include "core/messages/markdown_text.h"

#include "core/text/trim.h"

#include <QtCore/QList>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

#include <md4c.h>

using namespace Qt::StringLiterals;

namespace plix {

namespace {

// Needs a pipe and at least two dashes in total: "|---|" and "| - | - |" pass, while "---" has no
// pipe and "|-|" has one dash.
bool isTableSeparator(QStringView line) {
    qsizetype dashes = 0;
    for (const QChar c : line) {
        if (c == u'-')
            ++dashes;
        else if (c != u'|' && c != u':' && c != u' ' && c != u'\t')
            return false;
    }
    return dashes >= 2 && line.contains(u'|');
}

// The length test keeps a lone "|" from counting as both the first and the last border.
bool isTableRow(QStringView line) { return line.size() >= 2 && line.startsWith(u'|') && line.endsWith(u'|'); }

// Expects a trimmed line, since every pattern is anchored at the start. Headings, list items and
// quotes need a blank and then some text after the marker, so "#tag" and "-5" do not count.
bool lineLooksLikeMarkdown(QStringView line) {
    static const QRegularExpression patterns[] = {
        QRegularExpression(u"^```"_s),
        QRegularExpression(u"^#{1,6}[ \\t]+\\S"_s),
        QRegularExpression(u"^([-*+]|\\d+\\.)[ \\t]+\\S"_s),
        QRegularExpression(u"^>[ \\t]+\\S"_s),
        QRegularExpression(u"^(-{3,}|\\*{3,}|_{3,})$"_s),
    };
    for (const QRegularExpression &pattern : patterns) {
        if (pattern.match(line).hasMatch())
            return true;
    }
    return false;
}

// The single-asterisk pattern is the strictest: it wants whitespace or a line edge outside and
// non-blank characters just inside. "a *b* c" matches, but "2*3*4" and "2 * 3 * 4" do not.
// MultilineOption lets ^ and $ match at each line.
bool spansLookLikeMarkdown(const QString &text) {
    static const QRegularExpression patterns[] = {
        QRegularExpression(u"\\[[^\\]\\n]+\\]\\([^)\\s]+\\)"_s),
        QRegularExpression(u"`[^`\\n]+`"_s),
        QRegularExpression(u"\\*\\*[^*\\n]+\\*\\*|__[^_\\n]+__"_s),
        QRegularExpression(u"~~[^~\\n]+~~"_s),
        QRegularExpression(u"(^|\\s)\\*[^*\\s]([^*\\n]*[^*\\s])?\\*(\\s|$)"_s, QRegularExpression::MultilineOption),
    };
    for (const QRegularExpression &pattern : patterns) {
        if (pattern.match(text).hasMatch())
            return true;
    }
    return false;
}

// md4c passes a pointer and a length with no terminating zero, so the size has to go along.
QString escaped(const MD_CHAR *text, MD_SIZE size) { return QString::fromUtf8(text, qsizetype(size)).toHtmlEscaped(); }

// Renders md4c's events as HTML.
class HtmlRenderer {
public:
    // Keeps a reference, so the check must outlive the renderer.
    explicit HtmlRenderer(const MarkdownLinkCheck &linkCheck) : linkCheck_(linkCheck) {}

    // Good for one call per instance, because html_ and the link stack are never reset. md4c takes
    // plain function pointers, so the lambdas capture nothing and get the renderer back through
    // the user-data argument.
    QString render(const QByteArray &utf8) {
        MD_PARSER parser{};
        // With NOHTML, raw tags arrive as ordinary text and are escaped like the rest.
        parser.flags = MD_FLAG_NOHTML | MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH;
        parser.enter_block = [](MD_BLOCKTYPE type, void *detail, void *self) {
            return static_cast<HtmlRenderer *>(self)->block(type, detail, true);
        };
        parser.leave_block = [](MD_BLOCKTYPE type, void *detail, void *self) {
            return static_cast<HtmlRenderer *>(self)->block(type, detail, false);
        };
        parser.enter_span = [](MD_SPANTYPE type, void *detail, void *self) {
            return static_cast<HtmlRenderer *>(self)->span(type, detail, true);
        };
        parser.leave_span = [](MD_SPANTYPE type, void *detail, void *self) {
            return static_cast<HtmlRenderer *>(self)->span(type, detail, false);
        };
        parser.text = [](MD_TEXTTYPE type, const MD_CHAR *text, MD_SIZE size, void *self) {
            return static_cast<HtmlRenderer *>(self)->text(type, text, size);
        };
        // A failed parse drops whatever html_ holds so far and shows the whole source, escaped.
        if (md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, this) != 0)
            return QString::fromUtf8(utf8).toHtmlEscaped();
        return html_;
    }

private:
    // Serves both entering and leaving: `close` is empty or "/", so one branch writes "<ul>" and
    // later "</ul>". Returning 0 tells md4c to continue; any other value would abort the parse.
    int block(MD_BLOCKTYPE type, void *detail, bool enter) {
        const QString close = enter ? QString() : u"/"_s;
        switch (type) {
        case MD_BLOCK_DOC:
            break;
        case MD_BLOCK_QUOTE:
            html_ += u"<"_s + close + u"blockquote>"_s;
            break;
        case MD_BLOCK_UL:
            html_ += u"<"_s + close + u"ul>"_s;
            break;
        case MD_BLOCK_OL: {
            const auto *ol = static_cast<const MD_BLOCK_OL_DETAIL *>(detail);
            // Only an opening tag carries a start number. A list beginning at 3 opens with <ol
            // start="3"> and still closes with </ol>.
            if (enter && ol->start != 1)
                html_ += u"<ol start=\""_s + QString::number(ol->start) + u"\">"_s;
            else
                html_ += u"<"_s + close + u"ol>"_s;
            break;
        }
        case MD_BLOCK_LI:
            html_ += u"<"_s + close + u"li>"_s;
            break;
        case MD_BLOCK_HR:
            // A rule has no content, so the leave event must not write a second one.
            if (enter)
                html_ += u"<hr/>"_s;
            break;
        case MD_BLOCK_H: {
            const auto *h = static_cast<const MD_BLOCK_H_DETAIL *>(detail);
            html_ += u"<"_s + close + u"h"_s + QString::number(h->level) + u">"_s;
            break;
        }
        case MD_BLOCK_CODE:
            html_ += enter ? u"<pre><code>"_s : u"</code></pre>"_s;
            break;
        case MD_BLOCK_HTML:
            break;
        case MD_BLOCK_P:
            html_ += u"<"_s + close + u"p>"_s;
            break;
        case MD_BLOCK_TABLE:
            html_ += u"<"_s + close + u"table>"_s;
            break;
        case MD_BLOCK_THEAD:
            html_ += u"<"_s + close + u"thead>"_s;
            break;
        case MD_BLOCK_TBODY:
            html_ += u"<"_s + close + u"tbody>"_s;
            break;
        case MD_BLOCK_TR:
            html_ += u"<"_s + close + u"tr>"_s;
            break;
        case MD_BLOCK_TH:
            html_ += u"<"_s + close + u"th>"_s;
            break;
        case MD_BLOCK_TD:
            html_ += u"<"_s + close + u"td>"_s;
            break;
        }
        return 0;
    }

    // An image writes no tag of its own; its description arrives through text(). Spans nested in
    // that description are ignored on both enter and leave, which keeps links_ balanced.
    int span(MD_SPANTYPE type, void *detail, bool enter) {
        if (imageDepth_ > 0 && type != MD_SPAN_IMG)
            return 0;
        const QString close = enter ? QString() : u"/"_s;
        switch (type) {
        case MD_SPAN_EM:
            html_ += u"<"_s + close + u"em>"_s;
            break;
        case MD_SPAN_STRONG:
            html_ += u"<"_s + close + u"strong>"_s;
            break;
        case MD_SPAN_CODE:
            html_ += u"<"_s + close + u"code>"_s;
            break;
        case MD_SPAN_DEL:
            html_ += u"<"_s + close + u"s>"_s;
            break;
        case MD_SPAN_IMG:
            // A counter rather than a flag, because a description can itself contain an image.
            imageDepth_ += enter ? 1 : -1;
            break;
        case MD_SPAN_A: {
            if (!enter) {
                // Pops what the matching enter pushed, so a refused link, which got no opening
                // tag, gets no closing one either.
                if (links_.takeLast())
                    html_ += u"</a>"_s;
                break;
            }
            const auto *a = static_cast<const MD_SPAN_A_DETAIL *>(detail);
            const QString href = QString::fromUtf8(a->href.text, qsizetype(a->href.size));
            // An empty std::function would throw when called, so it is tested first and refuses
            // every link.
            const bool allowed = linkCheck_ && linkCheck_(href);
            links_.append(allowed);
            // Escaping keeps a quotation mark in the target from ending the attribute.
            if (allowed)
                html_ += u"<a href=\""_s + href.toHtmlEscaped() + u"\">"_s;
            break;
        }
        default:
            break;
        }
        return 0;
    }

    // Inside an image a hard break becomes a space, as the description carries no tags.
    int text(MD_TEXTTYPE type, const MD_CHAR *text, MD_SIZE size) {
        switch (type) {
        case MD_TEXT_NULLCHAR:
            html_ += QChar(QChar::ReplacementCharacter);
            break;
        case MD_TEXT_BR:
            html_ += imageDepth_ > 0 ? u" "_s : u"<br/>"_s;
            break;
        case MD_TEXT_SOFTBR:
            html_ += u"\n"_s;
            break;
        case MD_TEXT_ENTITY: {
            // md4c hands over only well-formed entities; they decode to one character.
            const QString entity = QString::fromUtf8(text, qsizetype(size));
            static const QRegularExpression wellFormed(u"^&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{1,31});$"_s);
            // A well-formed entity passes through untouched; escaping "&lt;" would give "&amp;lt;"
            // and show the entity's source instead of the character.
            html_ += wellFormed.match(entity).hasMatch() ? entity : entity.toHtmlEscaped();
            break;
        }
        default:
            html_ += escaped(text, size);
            break;
        }
        return 0;
    }

    const MarkdownLinkCheck &linkCheck_;
    QString html_;
    QList<bool> links_;
    int imageDepth_ = 0;
};

} // namespace

// A table needs two adjacent lines, a row and then a separator: "|a|b|" followed by "|---|---|"
// counts, while either line alone does not. Spans come last because they are matched against the
// full text.
bool looksLikeMarkdown(QStringView text) {
    if (trim(text).isEmpty())
        return false;
    const QList<QStringView> lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView line = trim(lines[i]);
        if (lineLooksLikeMarkdown(line))
            return true;
        if (isTableRow(line) && i + 1 < lines.size() && isTableSeparator(trim(lines[i + 1])))
            return true;
    }
    return spansLookLikeMarkdown(text.toString());
}

bool isWebLink(const QString &url) {
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() && !parsed.host().isEmpty()
        && (parsed.scheme() == u"https" || parsed.scheme() == u"http");
}

// Uses a fresh renderer each time, as its output accumulates. The temporary UTF-8 bytes live until
// render returns.
QString renderMarkdownHtml(const QString &markdown, const MarkdownLinkCheck &linkCheck) {
    return HtmlRenderer(linkCheck).render(markdown.toUtf8());
}

} // namespace plix
