/*
 * Works out the participant and endpoint ids that a send needs. contextFor looks in mine_ first,
 * then asks the participants API, and gets the endpoint id from the registry. reset empties mine_
 * and raises generation_, so a lookup that was waiting at that moment ends in ScopeChangedError.
 */
#include "core/sending/send_context.h"

#include "core/errors/error.h"
#include "core/im/endpoint_registry.h"
#include "core/im/im_participants_api.h"

using namespace Qt::StringLiterals;

namespace plix {

QCoro::Task<SendContext> ImSendContext::contextFor(QString conversationId, AbortSignal signal) {
    const quint64 generation = generation_;
    SendContext context;
    if (const auto known = knownParticipant(conversationId)) {
        context.participantId = *known;
    } else {
        const ImParticipantList list = co_await participants_.listParticipants(conversationId, signal);
        signal.throwIfAborted();
        if (generation != generation_)
            throw ScopeChangedError();
        if (list.myParticipantId.isEmpty())
            throw Error(u"SendContextError"_s, u"Not a participant of the conversation"_s);
        // Stored only after the generation check; otherwise an answer for the former account would
        // land in the map that reset just cleared.
        mine_.insert(conversationId, list.myParticipantId);
        context.participantId = list.myParticipantId;
    }
    context.endpointId = co_await endpoints_.ensureEndpointId();
    signal.throwIfAborted();
    if (generation != generation_)
        throw ScopeChangedError();
    co_return context;
}

std::optional<QString> ImSendContext::knownParticipant(const QString &conversationId) const {
    const auto found = mine_.constFind(conversationId);
    if (found == mine_.cend())
        return std::nullopt;
    return *found;
}

void ImSendContext::endpointRejected() {
    // QCoro tasks start eagerly and run on without their handle, so nothing here waits for the
    // registry.
    [[maybe_unused]] auto forgetting = endpoints_.invalidateEndpointId();
}

void ImSendContext::reset() {
    ++generation_;
    mine_.clear();
}

void ImSendContext::learnParticipant(const QString &conversationId, const QString &participantId) {
    // An empty id would count as known and stop contextFor from asking the API.
    if (!participantId.isEmpty())
        mine_.insert(conversationId, participantId);
}

} // namespace plix
