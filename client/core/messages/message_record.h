#pragma once

// The message record as the service sends it and the client keeps it, with the
// parts the merge rules look at (status, versions, image, quote, reactions)
// held as typed fields. Everything else of the payload stays in displayPayload.

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace plix {

template<typename T>
class SharedOptional;

// A value shared between copies until one of them changes it (copy on
// write), so that merges can pass records and quote views around freely.
template<typename T>
class Shared {
public:
    Shared() : value_(std::make_shared<T>()) {}
    Shared(const T &value) : value_(std::make_shared<T>(value)) {}
    Shared(T &&value) : value_(std::make_shared<T>(std::move(value))) {}

    const T &operator*() const noexcept { return *value_; }
    const T *operator->() const noexcept { return value_.get(); }
    // The value for changing, copied first when other holders share it.
    T &edit() {
        if (value_.use_count() > 1)
            value_ = std::make_shared<T>(*value_);
        return *value_;
    }
    bool sharesWith(const Shared &other) const noexcept { return value_ == other.value_; }

    bool operator==(const Shared &other) const { return value_ == other.value_ || *value_ == *other.value_; }
    bool operator==(const T &other) const { return *value_ == other; }

private:
    friend class SharedOptional<T>;
    std::shared_ptr<T> value_;
};

// The optional form of Shared, for the large parts of a record that merges
// copy around but rarely change.
template<typename T>
class SharedOptional {
public:
    SharedOptional() = default;
    SharedOptional(std::nullopt_t) {}
    SharedOptional(const T &value) : value_(std::make_shared<T>(value)) {}
    SharedOptional(T &&value) : value_(std::make_shared<T>(std::move(value))) {}
    SharedOptional(std::optional<T> value) {
        if (value)
            value_ = std::make_shared<T>(std::move(*value));
    }
    // Shares the value of `shared` without copying it.
    SharedOptional(const Shared<T> &shared) : value_(shared.value_) {}

    explicit operator bool() const noexcept { return bool(value_); }
    bool has_value() const noexcept { return bool(value_); }
    const T &operator*() const { return *value_; }
    const T *operator->() const { return value_.get(); }
    // The value for changing, copied first when other holders share it.
    T &edit() {
        if (!value_)
            value_ = std::make_shared<T>();
        else if (value_.use_count() > 1)
            value_ = std::make_shared<T>(*value_);
        return *value_;
    }
    void reset() noexcept { value_.reset(); }

    bool operator==(const SharedOptional &other) const {
        return value_ == other.value_ || (value_ && other.value_ && *value_ == *other.value_);
    }

private:
    std::shared_ptr<T> value_;
};

enum class DisplayStatus { Normal, Edited, Recalled, Deleted, Redacted, Unknown };

// RECALLED, DELETED and REDACTED: once a message is there it never shows again.
constexpr bool isTerminalMessageStatus(DisplayStatus status) {
    return status == DisplayStatus::Recalled || status == DisplayStatus::Deleted
        || status == DisplayStatus::Redacted;
}
constexpr bool isTerminalMessageStatus(std::optional<DisplayStatus> status) {
    return status && isTerminalMessageStatus(*status);
}

enum class QuoteState { Available, Recalled, Unavailable };

// Unknown states read as Unavailable.
enum class ImageState { Pending, Ready, UnavailableRetrying, Unavailable };

// A plain image has only url/objectKey/size; a managed one has mediaId or state.
struct ImImage {
    std::optional<QString> mediaId;
    std::optional<ImageState> state;
    std::optional<qint64> mediaRevision;
    std::optional<QString> url;
    std::optional<QString> objectKey;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<QString> mime;

    bool isManaged() const { return mediaId.has_value() || state.has_value(); }
    bool isReady() const { return !state || *state == ImageState::Ready; }
    bool hasUrl() const { return url && !url->isEmpty(); }
    bool operator==(const ImImage &) const = default;
};

struct ImQuotedVideo {
    QString url;
    std::optional<QString> thumbnailUrl;
    std::optional<QString> thumbnailObjectKey;
    std::optional<QString> objectKey;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<double> durationMs;
    bool operator==(const ImQuotedVideo &) const = default;
};

struct ShareCardPreview {
    std::optional<QString> senderName;
    QString text;
    bool operator==(const ShareCardPreview &) const = default;
};

// What one message shows of another (a quote), and what the cache remembers
// of every message it has seen as the target of a quote.
struct ImQuotedMessage {
    QString messageId;
    std::optional<qint64> currentVersion;
    std::optional<qint64> conversationSeq;
    std::optional<QString> senderParticipantId;
    std::optional<QString> senderDisplayName;
    std::optional<QString> messageType;
    std::optional<DisplayStatus> sourceDisplayStatus;
    QuoteState quoteState = QuoteState::Unavailable;
    std::optional<QString> contentPreview;
    std::optional<ShareCardPreview> shareCardPreview;
    std::optional<bool> mediaDeferred;
    std::optional<ImImage> image;
    std::optional<ImQuotedVideo> video;
    bool operator==(const ImQuotedMessage &) const = default;
};

struct ImReactionParticipant {
    QString participantId;
    QString displayName;
    bool operator==(const ImReactionParticipant &) const = default;
};

struct ImReaction {
    QString reactionTypeId;
    double count = 0;
    QList<ImReactionParticipant> participants;
    std::optional<QString> emoji;
    std::optional<QString> assetUrl;
    std::optional<QString> labelCn;
    std::optional<QString> labelUs;
    bool operator==(const ImReaction &) const = default;
};

struct ImMessage {
    QString messageId;
    std::optional<QString> clientMessageId;
    QString conversationId;
    qint64 conversationSeq = 0;
    std::optional<QString> senderParticipantId;
    std::optional<QString> senderEndpointId;
    QString messageType;
    std::optional<qint64> currentVersion;
    std::optional<DisplayStatus> displayStatus;
    // The raw text of a status this client does not know, kept for round trips.
    QString unknownDisplayStatus;
    std::optional<QJsonObject> displayPayload;
    // displayPayload.image of an IMAGE record, read once. Merges update this
    // copy (by the media revision rules), so it, not the raw member, is what
    // the record shows.
    std::optional<ImImage> payloadImage;
    std::optional<QString> displayTextPreview;
    std::optional<QString> serverReceivedAt;
    std::optional<QString> editedAt;
    std::optional<QString> recalledAt;
    std::optional<qint64> reactionVersion;
    std::optional<QList<ImReaction>> reactions;
    std::optional<bool> deduplicated;
    std::optional<QString> quotedMessageId;
    SharedOptional<ImQuotedMessage> quotedMessage;

    bool isTerminal() const { return isTerminalMessageStatus(displayStatus); }
    bool isType(QStringView type) const { return messageType == type; }
    bool operator==(const ImMessage &) const = default;
};

// Records as the cache and the merge hold them: copies share one record.
using SharedMessage = Shared<ImMessage>;

namespace message_types {
inline constexpr QStringView Text = u"TEXT";
inline constexpr QStringView Image = u"IMAGE";
inline constexpr QStringView Video = u"VIDEO";
inline constexpr QStringView Voice = u"VOICE";
inline constexpr QStringView Sticker = u"STICKER";
inline constexpr QStringView Card = u"CARD";
inline constexpr QStringView SystemEvent = u"SYSTEM_EVENT";
inline constexpr QStringView Voice2Text = u"VOICE2TEXT";
} // namespace message_types

} // namespace plix
