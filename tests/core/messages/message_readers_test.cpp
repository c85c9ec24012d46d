/*
 * Exercises the functions that read text, media and link previews out of a message's loosely typed
 * JSON payload, and those that turn stored previews into display text. The payload tests mix good
 * and malformed values to show which fields are optional and which make the whole result empty.
 * The preview tests pass in a translator that wraps its key in angle brackets, so an expected
 * string shows which key was asked for, or that none was.
 */
#include "core/messages/message_readers.h"

#include "message_builders.h"

#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plix {
namespace {

using test::Rec;

TEST(MessageReaders, Text) {
    struct Row {
        ImMessage record;
        QString expected;
    };
    // A card is read from "fallbackText" even when "text" is present. A number where a string
    // belongs gives an empty text, not "12".
    const Row rows[] = {
        {Rec("a", 1).text("hello"), u"hello"_s},
        {Rec("a", 1).payload({{u"text"_s, u""_s}}), u""_s},
        {Rec("a", 1, message_types::Card).payload({{u"fallbackText"_s, u"card text"_s}, {u"text"_s, u"no"_s}}),
         u"card text"_s},
        {Rec("a", 1).payload({{u"text"_s, 12}}), u""_s},
    };
    for (const Row &row : rows)
        EXPECT_EQ(messageText(row.record), row.expected);
    // An empty payload text lets the stored preview step in; without one, as in the second row
    // above, the result stays empty.
    ImMessage withPreview = Rec("a", 1).payload({{u"text"_s, u""_s}});
    withPreview.displayTextPreview = u"preview"_s;
    EXPECT_EQ(messageText(withPreview), u"preview"_s);
}

TEST(MessageReaders, ImageVideoVoice) {
    ImImage plain;
    plain.objectKey = u"k"_s;
    ImMessage image = Rec("a", 1, message_types::Image).image(plain);
    EXPECT_EQ(messageImage(image)->url, u""_s) << "the URL defaults to empty";
    // Recalling hides the image although its object key is still in the record.
    image.displayStatus = DisplayStatus::Recalled;
    EXPECT_FALSE(messageImage(image));
    EXPECT_FALSE(messageImage(Rec("a", 1).text("x")));

    struct VideoRow {
        QJsonObject video;
        std::optional<double> duration;
        bool valid;
    };
    // The first row shows that the URL is trimmed, that a numeric string counts as a duration
    // (1500), and that a negative width is dropped. A duration of 0 also reads as absent but keeps
    // the video, while a blank URL rejects it.
    const VideoRow videos[] = {
        {{{u"url"_s, u" https://v "_s}, {u"durationMs"_s, u"1500"_s}, {u"width"_s, -3}}, 1500, true},
        {{{u"url"_s, u"https://v"_s}, {u"durationMs"_s, 0}}, std::nullopt, true},
        {{{u"url"_s, u"  "_s}}, std::nullopt, false},
    };
    for (const VideoRow &row : videos) {
        const auto video = messageVideo(Rec("v", 1, message_types::Video).payload({{u"video"_s, row.video}}));
        ASSERT_EQ(video.has_value(), row.valid);
        if (!video)
            continue;
        EXPECT_EQ(video->url, u"https://v"_s);
        EXPECT_EQ(video->durationMs, row.duration);
        EXPECT_FALSE(video->width) << "an invalid size reads as absent";
    }

    // A transcript of nothing but spaces reads as absent, so callers need no blank check of their
    // own.
    const auto voice = messageVoice(Rec("v", 1, message_types::Voice)
                                        .payload({{u"audio"_s, QJsonObject{{u"url"_s, u"https://a"_s},
                                                                           {u"durationMs"_s, 3000},
                                                                           {u"transcript"_s, u"  "_s}}}}));
    ASSERT_TRUE(voice);
    EXPECT_EQ(voice->durationMs, 3000);
    EXPECT_FALSE(voice->transcript);
    // Unlike for a video, an invalid duration rejects the whole voice message.
    EXPECT_FALSE(messageVoice(Rec("v", 1, message_types::Voice)
                                  .payload({{u"audio"_s, QJsonObject{{u"url"_s, u"https://a"_s}, {u"durationMs"_s, -1}}}})));
}

TEST(MessageReaders, LinkPreview) {
    const QJsonObject ok{{u"status"_s, u"OK"_s}, {u"url"_s, u"https://x.test/a"_s}, {u"host"_s, u"x.test"_s},
                         {u"title"_s, u"  Title "_s}, {u"description"_s, u""_s}, {u"presentationVersion"_s, 2}};
    const auto preview = readLinkPreview(ok);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->title, u"Title"_s);
    EXPECT_FALSE(preview->description);
    EXPECT_EQ(preview->presentationVersion, 2);

    // Each variant breaks one field of the accepted object, so each of the three is enough on its
    // own to reject the preview.
    QJsonObject failed = ok;
    failed[u"status"_s] = u"FAILED"_s;
    QJsonObject noHost = ok;
    noHost.remove(u"host"_s);
    QJsonObject badVersion = ok;
    badVersion[u"presentationVersion"_s] = 0;
    for (const QJsonObject &bad : {failed, noHost, badVersion})
        EXPECT_FALSE(readLinkPreview(bad));
    EXPECT_TRUE(messageLinkPreview(Rec("a", 1).payload({{u"text"_s, u"x"_s}, {u"linkPreview"_s, ok}})));
}

TEST(MessageReaders, MarkdownFlagAndHelpers) {
    // Only the payload's format decides; text that merely looks like Markdown stays plain.
    EXPECT_TRUE(isMarkdownMessage(Rec("a", 1).payload({{u"text"_s, u"# x"_s}, {u"format"_s, u"MARKDOWN"_s}})));
    EXPECT_FALSE(isMarkdownMessage(Rec("a", 1).text("# x")));
    EXPECT_EQ(stripObjectReplacementChars(u"a\uFFFCb\uFFFC"_s), u"ab"_s);

    // The first message has no predecessor and gets a divider even at time 0. Otherwise the gap
    // must be greater than 300,000 ms, so one millisecond more tips it.
    EXPECT_TRUE(shouldShowTimeDivider(std::nullopt, 0));
    EXPECT_FALSE(shouldShowTimeDivider(1000, 1000 + 300'000)) << "exactly five minutes shows none";
    EXPECT_TRUE(shouldShowTimeDivider(1000, 1000 + 300'001));
}

TEST(MessageReaders, Previews) {
    const Translate translate = [](QStringView key) { return u"<"_s + key.toString() + u">"_s; };
    EXPECT_EQ(localizePreview(u"[image]"_s, translate, u"fallback"), u"<conversations.previewImage>"_s);
    EXPECT_EQ(localizePreview(std::nullopt, translate, u"fallback"), u"<fallback>"_s);
    const InlineEmojiFallback emoji = [](const QString &text) { return QString(text).replace(u"[:smile:]"_s, u"🙂"_s); };
    // With the fourth argument false the emoji callback rewrites the text; with true the code is
    // left in place, although a callback is given.
    EXPECT_EQ(localizePreview(u"hi [:smile:]"_s, translate, u"f", false, emoji), u"hi 🙂"_s);
    EXPECT_EQ(localizePreview(u"hi [:smile:]"_s, translate, u"f", true, emoji), u"hi [:smile:]"_s);

    // The placeholder is translated only when the message type is one that produces it.
    EXPECT_EQ(localizeTypePlaceholder(u"VIDEO", u"[video]"_s, translate), u"<conversations.previewVideo>"_s);
    EXPECT_EQ(localizeTypePlaceholder(u"TEXT", u"[video]"_s, translate), u"[video]"_s)
        << "a text that looks like a placeholder is shown as sent";

    struct Row {
        QuoteState state;
        std::optional<QString> preview;
        std::optional<QString> type;
        QString expected;
    };
    // The state is looked at first: a recalled or unavailable quote never shows its preview "x".
    // For an available one, a missing preview is built from the type, and with neither the result
    // is empty.
    const Row rows[] = {
        {QuoteState::Recalled, u"x"_s, std::nullopt, u"<messages.quoteRecalled>"_s},
        {QuoteState::Unavailable, u"x"_s, std::nullopt, u"<messages.quoteUnavailable>"_s},
        {QuoteState::Available, u"hello"_s, u"TEXT"_s, u"hello"_s},
        {QuoteState::Available, u"[image]"_s, u"IMAGE"_s, u"<conversations.previewImage>"_s},
        {QuoteState::Available, std::nullopt, u"VOICE"_s, u"<conversations.previewVoice>"_s},
        // A text that reads like a placeholder is a text.
        {QuoteState::Available, u"[image]"_s, u"TEXT"_s, u"[image]"_s},
        {QuoteState::Available, std::nullopt, std::nullopt, u""_s},
    };
    for (const Row &row : rows) {
        ImQuotedMessage quote = test::quoteOf("q", row.state);
        quote.contentPreview = row.preview;
        quote.messageType = row.type;
        EXPECT_EQ(resolveQuotePreview(quote, translate), row.expected);
    }
}

} // namespace
} // namespace plix
