#pragma once

// Compact builders of message records for the merge tables.

#include "core/messages/message_record.h"

#include <QtCore/QJsonObject>

namespace plix::test {

inline ImImage managedImage(const char *mediaId, std::optional<qint64> revision, ImageState state,
                            const char *url = nullptr) {
    ImImage image;
    image.mediaId = QString::fromLatin1(mediaId);
    image.mediaRevision = revision;
    image.state = state;
    if (url)
        image.url = QString::fromLatin1(url);
    return image;
}

inline ImReaction reaction(const char *type, double count) {
    ImReaction r;
    r.reactionTypeId = QString::fromLatin1(type);
    r.count = count;
    return r;
}

class Rec {
public:
    Rec(const char *id, qint64 seq, QStringView type = message_types::Text) {
        m_.messageId = QString::fromLatin1(id);
        m_.conversationId = QStringLiteral("c1");
        m_.conversationSeq = seq;
        m_.messageType = type.toString();
    }
    Rec &version(qint64 v) { m_.currentVersion = v; return *this; }
    Rec &status(DisplayStatus s) { m_.displayStatus = s; return *this; }
    Rec &text(const char *t) {
        m_.displayPayload = QJsonObject{{QStringLiteral("text"), QString::fromLatin1(t)}};
        m_.displayTextPreview = QString::fromLatin1(t);
        return *this;
    }
    Rec &image(const ImImage &image) {
        m_.displayPayload = QJsonObject{{QStringLiteral("image"), QJsonObject{}}};
        m_.payloadImage = image;
        m_.displayTextPreview = QStringLiteral("[image]");
        return *this;
    }
    Rec &reactions(qint64 version, QList<ImReaction> list) {
        m_.reactionVersion = version;
        m_.reactions = std::move(list);
        return *this;
    }
    Rec &quote(ImQuotedMessage q) {
        m_.quotedMessageId = q.messageId;
        m_.quotedMessage = std::move(q);
        return *this;
    }
    Rec &clientId(const char *id) { m_.clientMessageId = QString::fromLatin1(id); return *this; }
    Rec &payload(QJsonObject p) { m_.displayPayload = std::move(p); return *this; }
    Rec &conversation(const char *id) { m_.conversationId = QString::fromLatin1(id); return *this; }
    Rec &withoutContent() {
        m_.displayPayload.reset();
        m_.payloadImage.reset();
        m_.displayTextPreview.reset();
        m_.quotedMessage.reset();
        m_.quotedMessageId.reset();
        return *this;
    }
    operator ImMessage() const { return m_; }
    const ImMessage &get() const { return m_; }

private:
    ImMessage m_;
};

inline ImQuotedMessage quoteOf(const char *id, QuoteState state, std::optional<qint64> version = std::nullopt) {
    ImQuotedMessage q;
    q.messageId = QString::fromLatin1(id);
    q.quoteState = state;
    q.currentVersion = version;
    return q;
}

} // namespace plix::test

#include <ostream>

namespace plix {

// Readable failures of record comparisons.
inline void PrintTo(const ImImage &image, std::ostream *os) {
    *os << "{media " << image.mediaId.value_or(QStringLiteral("-")).toStdString() << " rev "
        << image.mediaRevision.value_or(-1) << " state " << (image.state ? int(*image.state) : -1) << " url "
        << image.url.value_or(QStringLiteral("-")).toStdString() << "}";
}

inline void PrintTo(const ImMessage &m, std::ostream *os) {
    *os << "{" << m.messageId.toStdString() << " seq " << m.conversationSeq << " v " << m.currentVersion.value_or(-1)
        << " status " << (m.displayStatus ? int(*m.displayStatus) : -1) << " preview "
        << m.displayTextPreview.value_or(QStringLiteral("-")).toStdString() << " rv "
        << m.reactionVersion.value_or(-1) << " reactions [";
    for (const ImReaction &r : m.reactions.value_or(QList<ImReaction>{}))
        *os << r.reactionTypeId.toStdString() << " ";
    *os << "] client " << m.clientMessageId.value_or(QStringLiteral("-")).toStdString();
    if (m.payloadImage) {
        *os << " image ";
        PrintTo(*m.payloadImage, os);
    }
    if (m.quotedMessage)
        *os << " quote " << m.quotedMessage->messageId.toStdString() << " state " << int(m.quotedMessage->quoteState);
    *os << " payload " << (m.displayPayload ? m.displayPayload->size() : -1) << "}";
}

inline void PrintTo(const SharedMessage &m, std::ostream *os) { PrintTo(*m, os); }

} // namespace plix
