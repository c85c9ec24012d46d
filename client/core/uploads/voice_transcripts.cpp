/*
 * Keeps the transcripts of voice messages in memory and fetches missing ones through the injected
 * transcribe function. The automatic and the requested path both look in known_ first, then use a
 * text sent in the payload, and only then ask. A new text goes through store(), which also emits
 * transcriptChanged. The coroutines take the lifetime's signal before they wait and check it
 * afterwards, so that no member is touched once it has aborted.
 */
#include "core/uploads/voice_transcripts.h"

#include "core/env/api_response.h"
#include "core/storage/key_value_store.h"
#include "core/text/trim.h"

using namespace Qt::StringLiterals;

namespace plix {
namespace {

// Rethrows to look at the exception's type; another type or another code counts as no refusal.
bool isCapabilityRefusal(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const ApiResponseError &e) {
        return e.code() == VoiceTranscripts::kCapabilityRefusedCode;
    } catch (...) {
    }
    return false;
}

} // namespace

VoiceTranscripts::VoiceTranscripts(Transcribe transcribe, KeyValueStore &storage, QObject *parent)
    : QObject(parent), transcribe_(std::move(transcribe)), storage_(storage) {}

QCoro::Task<> VoiceTranscripts::load() {
    const AbortSignal signal = lifetime_.signal();
    try {
        auto reading = storage_.get(kAutoSettingKey);
        const std::optional<QString> value = co_await std::move(reading);
        if (signal.aborted())
            co_return;
        // An absent value compares unequal to "0", so a missing setting leaves transcription on.
        autoEnabled_ = value != u"0"_s;
    } catch (const StorageError &) {
        // The default stays.
    }
}

void VoiceTranscripts::setAutoEnabled(bool enabled) {
    autoEnabled_ = enabled;
    // The store keeps call order; nothing waits for the write.
    storage_.set(kAutoSettingKey, enabled ? u"1"_s : u"0"_s);
}

std::optional<QString> VoiceTranscripts::known(const QString &messageId) const {
    const auto it = known_.constFind(messageId);
    return it == known_.cend() ? std::nullopt : std::optional(*it);
}

void VoiceTranscripts::store(const QString &messageId, const QString &text) {
    known_.insert(messageId, text);
    emit transcriptChanged(messageId, text);
}

void VoiceTranscripts::autoTranscribe(const QString &messageId, const std::optional<QString> &inPayload,
                                      bool voiceAllowed) {
    // The three sets keep a message from being asked for twice: running_ covers a request in
    // flight, givenUp_ a failed or empty one, known_ a finished one.
    if (messageId.isEmpty() || !voiceAllowed || !autoEnabled_ || known_.contains(messageId) ||
        givenUp_.contains(messageId) || running_.contains(messageId))
        return;
    if (inPayload && !trim(*inPayload).isEmpty()) {
        store(messageId, trim(*inPayload));
        return;
    }
    running_.insert(messageId);
    // The task is not awaited: runAuto catches everything itself, and it takes the id by value
    // because the caller's string may be gone before the answer comes.
    runAuto(messageId);
}

QCoro::Task<> VoiceTranscripts::runAuto(QString messageId) {
    const AbortSignal signal = lifetime_.signal();
    try {
        auto asking = transcribe_(messageId, signal);
        const QString text = trim(co_await std::move(asking));
        if (signal.aborted())
            co_return;
        running_.remove(messageId);
        if (text.isEmpty())
            givenUp_.insert(messageId);
        else
            store(messageId, text);
    } catch (...) {
        if (signal.aborted())
            co_return;
        running_.remove(messageId);
        givenUp_.insert(messageId);
        if (isCapabilityRefusal(std::current_exception()))
            emit refused();
    }
}

QCoro::Task<VoiceTranscripts::Outcome> VoiceTranscripts::requestNow(QString messageId,
                                                                    std::optional<QString> inPayload) {
    if (known_.contains(messageId))
        co_return Outcome::Text;
    if (inPayload && !trim(*inPayload).isEmpty()) {
        store(messageId, trim(*inPayload));
        co_return Outcome::Text;
    }
    const AbortSignal signal = lifetime_.signal();
    try {
        auto asking = transcribe_(messageId, signal);
        const QString text = trim(co_await std::move(asking));
        signal.throwIfAborted();
        // Unlike runAuto, an empty answer or a failure is not recorded here, so the user may ask
        // again.
        if (text.isEmpty())
            co_return Outcome::NoSpeech;
        store(messageId, text);
        co_return Outcome::Text;
    } catch (...) {
        // An abort is rethrown instead of being reported as Failed.
        signal.throwIfAborted();
        co_return isCapabilityRefusal(std::current_exception()) ? Outcome::Refused : Outcome::Failed;
    }
}

} // namespace plix
