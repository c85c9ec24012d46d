#pragma once

#include "core/async/deferred.h"
#include "core/http/http_transport.h"
#include "core/pins/island_pins_api.h"

#include <QtCore/QList>

#include <memory>

namespace plix::test {

// The pins endpoints as a small in-memory service with the real one's
// revision rule. Calls can be held until the test releases them, and the
// next calls can be scripted to fail before or after they take effect.
class FakePinsService final : public IslandPinsApi {
public:
    enum class Fault {
        None,
        Network,   // no answer, nothing done
        LostAnswer, // done, but the answer never arrives
        Status,    // answered with `status` (404 for a missing endpoint)
    };
    struct Script {
        Fault fault = Fault::None;
        int status = 0;
    };
    struct Call {
        bool isUpdate = false;
        QString conversationId;
        IslandPinUpdate change;
        Deferred<> release;
    };

    IslandPinsSnapshot pins;
    bool endpointMissing = false; // every call answers 404
    bool holding = false;         // calls wait for release()
    QList<Script> scripts;        // consumed one per call
    QList<std::shared_ptr<Call>> calls;

    int updates() const {
        int n = 0;
        for (const auto &call : calls)
            n += call->isUpdate;
        return n;
    }
    QList<qint64> expectedRevisions() const {
        QList<qint64> revisions;
        for (const auto &call : calls) {
            if (call->isUpdate)
                revisions << call->change.expectedRevision;
        }
        return revisions;
    }
    // Releases the held calls not released yet, oldest first.
    void releaseAll() {
        for (const auto &call : calls)
            call->release.resolve();
    }
    // Another device's change.
    void changeElsewhere(const QString &conversationId, bool pinned) {
        if (pinned)
            pins.pinned.insert(conversationId);
        else
            pins.pinned.remove(conversationId);
        ++pins.revision;
    }

    QCoro::Task<IslandPinsSnapshot> read(ReadFreshness) override { return answer(record(false, {}, {})); }
    QCoro::Task<IslandPinsSnapshot> update(QString conversationId, IslandPinUpdate change) override {
        return answer(record(true, conversationId, change));
    }

private:
    std::shared_ptr<Call> record(bool isUpdate, const QString &conversationId, IslandPinUpdate change) {
        auto call = std::make_shared<Call>(Call{isUpdate, conversationId, change, {}});
        if (!holding)
            call->release.resolve();
        calls << call;
        return call;
    }

    QCoro::Task<IslandPinsSnapshot> answer(std::shared_ptr<Call> call) {
        co_await call->release;
        const Script script = scripts.isEmpty() ? Script{} : scripts.takeFirst();
        if (endpointMissing)
            throw IslandPinsRequestError(QStringLiteral("Not found."), 404);
        if (script.fault == Fault::Network)
            throw NetworkError(QStringLiteral("connection refused"));
        if (script.fault == Fault::Status)
            throw IslandPinsRequestError(QStringLiteral("refused"), script.status);
        if (call->isUpdate) {
            if (call->change.expectedRevision != pins.revision)
                throw IslandPinsRequestError(QStringLiteral("Your pins changed on another device."), 409);
            if (pins.pinned.contains(call->conversationId) != call->change.pinned)
                changeElsewhere(call->conversationId, call->change.pinned);
        }
        if (script.fault == Fault::LostAnswer)
            throw NetworkError(QStringLiteral("connection reset"));
        // A copy: QCoro's co_return moves from an lvalue.
        co_return IslandPinsSnapshot(pins);
    }
};

} // namespace plix::test
