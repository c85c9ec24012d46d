/*
 * Parses injected faults and picks the one that applies to a request. Faults are searched in the
 * order they were added, so an earlier broad prefix hides a later narrow one.
 */
#include "devserver/faults.h"

#include "devserver/api_error.h"
#include "devserver/json_input.h"

using namespace Qt::StringLiterals;

namespace plix::devserver {

Fault FaultTable::fromJson(const QJsonObject &body) {
    Fault fault;
    fault.pathPrefix = input::requireString(body, u"pathPrefix"_s);
    if (!fault.pathPrefix.startsWith(u'/'))
        throw ApiError::badRequest(u"Field pathPrefix must start with /."_s);
    // Upper-cased because take() compares exactly: "get" in the body still matches a GET request.
    fault.method = input::optionalString(body, u"method"_s).value_or(QString()).toUpper().toLatin1();
    fault.delayMs = input::optionalInteger(body, u"delayMs"_s).value_or(0);
    if (fault.delayMs < 0 || fault.delayMs > 120'000)
        throw ApiError::badRequest(u"Field delayMs must be from 0 to 120000."_s);
    fault.httpStatus = static_cast<int>(input::optionalInteger(body, u"httpStatus"_s).value_or(0));
    if (fault.httpStatus != 0 && (fault.httpStatus < 400 || fault.httpStatus > 599))
        throw ApiError::badRequest(u"Field httpStatus must be from 400 to 599."_s);
    // Without its own code the fault repeats the status: httpStatus 503 alone gives code 503.
    fault.code = static_cast<int>(input::optionalInteger(body, u"code"_s).value_or(fault.httpStatus));
    fault.message = input::optionalString(body, u"message"_s).value_or(u"Injected failure"_s);
    fault.dropAfterCommit = input::optionalBool(body, u"dropAfterCommit"_s).value_or(false);
    // Losing a committed answer needs the real handler to run, which an httpStatus prevents.
    if (fault.dropAfterCommit && fault.httpStatus != 0)
        throw ApiError::badRequest(u"dropAfterCommit and httpStatus exclude each other."_s);
    fault.holdOnWorker = input::optionalBool(body, u"holdOnWorker"_s).value_or(false);
    if (fault.holdOnWorker && fault.httpStatus != 0)
        throw ApiError::badRequest(u"holdOnWorker and httpStatus exclude each other."_s);
    fault.times = static_cast<int>(input::optionalInteger(body, u"times"_s).value_or(-1));
    if (fault.times == 0 || fault.times < -1)
        throw ApiError::badRequest(u"Field times must be a positive number."_s);
    return fault;
}

std::optional<Fault> FaultTable::take(const QByteArray &method, const QString &path) {
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (!path.startsWith(it->pathPrefix) || (!it->method.isEmpty() && it->method != method))
            continue;
        // Copied first, because erase() invalidates the iterator. With times 2 the first match
        // leaves 1 and the second removes the entry; -1 is never counted down.
        Fault found = *it;
        if (it->times > 0 && --it->times == 0)
            faults_.erase(it);
        return found;
    }
    return std::nullopt;
}

} // namespace plix::devserver
