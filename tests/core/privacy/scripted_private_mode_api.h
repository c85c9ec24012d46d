/*
 * Lets a test decide what the private-mode service answers and when. Tests queue answers, either
 * from gives() or as a lambda that throws, and read and update each take the next one from their
 * own queue at the moment of the call. Setting gate before a call holds its answer until the gate
 * is resolved. Island reads are not scripted and answer true.
 */
#pragma once

// A private-mode API whose calls take scripted answers, for the controller's
// and the screen's tests.

#include "core/async/deferred.h"
#include "core/errors/error.h"
#include "core/privacy/private_mode_controller.h"

#include <deque>
#include <functional>

namespace plix::test {

inline PrivateModeSettings settings(qint64 version, bool hideDetails = false, const QString &userNo = QStringLiteral("100001")) {
    PrivateModeSettings s;
    s.userNo = userNo;
    s.version = version;
    s.hideMessageDetails = hideDetails;
    return s;
}

// Each call takes the next scripted answer; an answer may wait on a gate.
class ScriptedApi final : public PrivateModeApi {
public:
    using Answer = std::function<PrivateModeSettings()>;
    std::deque<Answer> reads;
    std::deque<Answer> updates;
    std::optional<Deferred<>> gate;
    int islandCalls = 0;
    std::optional<qint64> lastExpectedVersion;

    QCoro::Task<PrivateModeSettings> read(PrivacyCallScope) override { return answer(next(reads)); }
    QCoro::Task<PrivateModeSettings> update(PrivateModePatch, qint64 expectedVersion, PrivacyCallScope) override {
        lastExpectedVersion = expectedVersion;
        return answer(next(updates));
    }
    QCoro::Task<IslandPrivacy> island(QString spaceNo, PrivacyCallScope) override {
        ++islandCalls;
        return islandAnswer(spaceNo, gate);
    }
    QCoro::Task<SocialContentPage> ownContent(SocialContentKind, std::optional<QString>, PrivacyCallScope) override {
        co_return SocialContentPage{};
    }
    QCoro::Task<> deleteContent(SocialContentKind, qint64, PrivacyCallScope) override { co_return; }

private:
    // An empty queue yields an answer that throws when run, so an unplanned call shows up as an
    // error instead of default settings.
    static Answer next(std::deque<Answer> &queue) {
        if (queue.empty())
            return [] () -> PrivateModeSettings { throw Error(QStringLiteral("Error"), QStringLiteral("no scripted answer")); };
        Answer a = std::move(queue.front());
        queue.pop_front();
        return a;
    }
    QCoro::Task<PrivateModeSettings> answer(Answer a) {
        if (gate) {
            // Waits on a copy, so the test may put a new gate in place meanwhile; resolving the
            // original also releases the copy.
            const Deferred<> waitFor = *gate;
            co_await waitFor;
        }
        // The answer runs only after the gate, inside the task, so whatever it throws reaches the
        // awaiting caller.
        co_return a();
    }
    static QCoro::Task<IslandPrivacy> islandAnswer(QString spaceNo, std::optional<Deferred<>> gate) {
        if (gate)
            co_await *gate;
        co_return IslandPrivacy{spaceNo, true};
    }
};

inline ScriptedApi::Answer gives(PrivateModeSettings s) {
    return [s] { return s; };
}

} // namespace plix::test
