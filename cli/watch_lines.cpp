/*
 * Builds each watch line in its JSON and text forms side by side, so that both carry the same
 * fields. A field that is absent or empty is left out of both forms instead of being printed
 * blank. Message text goes through previewLine, and is quoted in the text form only.
 */
#include "cli/watch_lines.h"

#include "cli/cli_output.h"
#include "cli/preview_labels.h"
#include "core/im/im_outbox_event.h"
#include "core/messages/message_schema.h"
#include "core/realtime/realtime_events.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QStringList>

using namespace Qt::StringLiterals;

namespace plix::cli {

namespace {

// A message's text as one JSON string literal: quoted, with line breaks and
// control characters escaped, so that it stays on its line.
QString quoted(const QString &text) {
    // The text is wrapped in an array to be serialized, then the two brackets are cut off: a"b
    // becomes ["a\"b"] and then "a\"b".
    const QByteArray array = jsonSafe(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Empty both when the payload holds no readable message and when the message has no preview. The
// result is the preview, not necessarily the whole text.
std::optional<QString> messageText(const QJsonObject &payload) {
    const std::optional<ImMessage> message = tryReadImMessage(payload.value("message"_L1));
    if (!message)
        return std::nullopt;
    return previewLine(message->displayTextPreview);
}

} // namespace

WatchLine statusLine(RealtimeStatus status) {
    const QString name = realtimeStatusName(status);
    return {{{u"kind"_s, u"status"_s}, {u"status"_s, name}}, u"status "_s + name};
}

WatchLine outboxLine(const ImOutboxEvent &event, bool showText) {
    const QString name = WS_EVENT_IM_OUTBOX.toString();
    WatchLine line{{{u"kind"_s, u"event"_s}, {u"event"_s, name}}, name};
    // Joined with spaces at the end, so a missing part leaves no double space.
    QStringList words{name};
    if (!event.eventType.raw.isEmpty()) {
        line.json.insert(u"eventType"_s, event.eventType.raw);
        words << event.eventType.raw;
    }
    if (!event.conversationId.isEmpty()) {
        line.json.insert(u"conversationId"_s, event.conversationId);
        words << event.conversationId;
    }
    if (showText) {
        if (const std::optional<QString> text = messageText(event.payload)) {
            // Stored unquoted, because writing the JSON object escapes it anyway.
            line.json.insert(u"text"_s, *text);
            words << quoted(*text);
        }
    }
    line.text = words.join(u' ');
    return line;
}

WatchLine eventLine(const QString &event, const QJsonValue &data) {
    WatchLine line{{{u"kind"_s, u"event"_s}, {u"event"_s, event}}, event};
    // toObject() on data that isn't an object gives an empty object, so null data or an array
    // yields the bare event name.
    const QJsonValue conversationId = data.toObject().value("conversationId"_L1);
    if (conversationId.isString() && !conversationId.toString().isEmpty()) {
        line.json.insert(u"conversationId"_s, conversationId);
        line.text += u' ' + conversationId.toString();
    }
    return line;
}

} // namespace plix::cli
