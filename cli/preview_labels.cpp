/*
 * Produces the preview text shown for a conversation, with an English label table passed as the
 * lookup function for media placeholders.
 */
#include "cli/preview_labels.h"

#include "core/messages/message_readers.h"

using namespace Qt::StringLiterals;

namespace plix::cli {

namespace {

// The tool speaks English only; these are the list's labels for the media
// placeholders.
QString englishLabel(QStringView key) {
    static const struct {
        QStringView key;
        QStringView text;
    } labels[] = {
        {u"conversations.previewImage", u"[Photo]"},     {u"conversations.previewVoice", u"[Voice message]"},
        {u"conversations.previewSticker", u"[Sticker]"}, {u"conversations.previewCard", u"[Card]"},
        {u"conversations.previewVideo", u"[Video]"},
    };
    // A linear search is enough for this short table. An unknown key gives a null string.
    for (const auto &label : labels) {
        if (label.key == key)
            return label.text.toString();
    }
    return QString();
}

} // namespace

std::optional<QString> previewLine(const std::optional<QString> &preview) {
    // Missing and empty previews are treated alike, so callers need a single test to leave the
    // preview out.
    if (!preview || preview->isEmpty())
        return std::nullopt;
    return localizePreview(preview, englishLabel, QStringView(), true);
}

} // namespace plix::cli
