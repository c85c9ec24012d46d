#pragma once

// Voice-to-text for voice messages: automatic for new ones while the setting
// is on, and on request from the message menu.

#include "core/async/lifetime.h"

#include <QCoro/QCoroTask>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>

#include <functional>
#include <optional>

namespace plix {

class KeyValueStore;

class VoiceTranscripts : public QObject {
    Q_OBJECT
public:
    static inline const QString kAutoSettingKey = QStringLiteral("@plix/voice_auto_transcript_v1");
    // The service's answer for an island that does not offer voice.
    static constexpr int kCapabilityRefusedCode = 43101;

    using Transcribe = std::function<QCoro::Task<QString>(QString messageId, AbortSignal signal)>;

    enum class Outcome { Text, NoSpeech, Refused, Failed };

    VoiceTranscripts(Transcribe transcribe, KeyValueStore &storage, QObject *parent = nullptr);

    // Reads the auto-transcript setting ("0" is off; anything else, or
    // nothing, on).
    QCoro::Task<> load();
    bool autoEnabled() const { return autoEnabled_; }
    void setAutoEnabled(bool enabled);

    std::optional<QString> known(const QString &messageId) const;

    // The automatic path: skipped when off, already known or given up on; an
    // empty answer or a failure gives up on that message for this session.
    void autoTranscribe(const QString &messageId, const std::optional<QString> &inPayload, bool voiceAllowed);
    // The menu's "Voice to text": never gives up for later.
    QCoro::Task<Outcome> requestNow(QString messageId, std::optional<QString> inPayload);

signals:
    void transcriptChanged(const QString &messageId, const QString &text);
    void refused(); // the island error toast is the screen's to show

private:
    QCoro::Task<> runAuto(QString messageId);
    void store(const QString &messageId, const QString &text);

    Transcribe transcribe_;
    KeyValueStore &storage_;
    bool autoEnabled_ = true;
    QHash<QString, QString> known_;
    QSet<QString> givenUp_;
    QSet<QString> running_;
    Lifetime lifetime_;
};

} // namespace plix
