#include "core/messages/markdown_text.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

TEST(MarkdownText, LooksLikeMarkdown) {
    struct Row {
        QString text;
        bool expected;
    };
    const Row rows[] = {
        {u""_s, false},
        {u"  \n "_s, false},
        {u"just a plain sentence, 2 * 3 = 6"_s, false},
        {u"| a | b |\n|---|:-:|"_s, true},
        {u"| a | b |\n| x | y |"_s, false},
        {u"```\ncode\n```"_s, true},
        {u"## Title"_s, true},
        {u"#hashtag"_s, false},
        {u"- item"_s, true},
        {u"12. item"_s, true},
        {u"> quoted"_s, true},
        {u"---"_s, true},
        {u"see [docs](https://d)"_s, true},
        {u"run `make`"_s, true},
        {u"**bold** and __also__"_s, true},
        {u"~~gone~~"_s, true},
        {u"an *emphasised* word"_s, true},
        {u"a*b*c"_s, false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(looksLikeMarkdown(row.text), row.expected) << row.text.toStdString();
}

TEST(MarkdownText, RendersEscapedHtmlWithCheckedLinksOnly) {
    struct Row {
        QString markdown;
        QString html;
    };
    const Row rows[] = {
        {u"**bold** <b>raw</b>"_s, u"<p><strong>bold</strong> &lt;b&gt;raw&lt;/b&gt;</p>"_s},
        {u"[site](https://example.com/a?b=1&c=2)"_s, u"<p><a href=\"https://example.com/a?b=1&amp;c=2\">site</a></p>"_s},
        {u"[x](javascript:alert(1))"_s, u"<p>x</p>"_s},
        {u"![a cat](https://img/cat.png)"_s, u"<p>a cat</p>"_s},
        {u"<script>alert(1)</script>"_s, u"<p>&lt;script&gt;alert(1)&lt;/script&gt;</p>"_s},
        {u"- a\n- b"_s, u"<ul><li>a</li><li>b</li></ul>"_s},
        {u"```\n<i>\n```"_s, u"<pre><code>&lt;i&gt;\n</code></pre>"_s},
        {u"|a|\n|---|\n|b|"_s, u"<table><thead><tr><th>a</th></tr></thead><tbody><tr><td>b</td></tr></tbody></table>"_s},
        {u"~~old~~ &amp;"_s, u"<p><s>old</s> &amp;</p>"_s},
    };
    for (const Row &row : rows)
        EXPECT_EQ(renderMarkdownHtml(row.markdown), row.html) << row.markdown.toStdString();
    EXPECT_EQ(renderMarkdownHtml(u"[a](https://x.example)"_s, [](const QString &) { return false; }), u"<p>a</p>"_s);
}

} // namespace
} // namespace plix
