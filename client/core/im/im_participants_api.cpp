/*
 * Fetches the participants of one conversation with a GET that asks for global avatars, and has
 * im::answer pass the reply to readImParticipantList.
 */
#include "core/im/im_participants_api.h"

#include "core/im/im_call.h"
#include "core/im/im_readers.h"

using namespace Qt::StringLiterals;

namespace plix {

QCoro::Task<ImParticipantList> ImParticipantsApi::listParticipants(QString conversationId, AbortSignal signal) {
    return im::answer(http_.get(im::conversationPath(conversationId, u"/participants"),
                                im::options(std::move(signal), std::nullopt, {{u"avatarScope"_s, u"global"_s}})),
                      readImParticipantList);
}

} // namespace plix
