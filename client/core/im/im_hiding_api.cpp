/*
 * Hides and unhides a conversation with body-less POSTs to two separate paths; im::noAnswer
 * discards the answer, so callers learn of failure only through an exception.
 */
#include "core/im/im_hiding_api.h"

#include "core/im/im_call.h"

namespace plix {

QCoro::Task<> ImHidingApi::hideConversation(QString conversationId, AbortSignal signal) {
    return im::noAnswer(http_.post(im::conversationPath(conversationId, u"/hide"), im::options(std::move(signal))));
}

QCoro::Task<> ImHidingApi::unhideConversation(QString conversationId, AbortSignal signal) {
    return im::noAnswer(http_.post(im::conversationPath(conversationId, u"/unhide"), im::options(std::move(signal))));
}

} // namespace plix
