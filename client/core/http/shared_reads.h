#pragma once

#include "core/http/http_client.h"

#include <functional>
#include <memory>

namespace plix {

class Clock;

struct SharedReadsConfig {
    Clock *clock = nullptr;               // required: how old an answer is
    std::function<QString()> scope;       // required: the account answers belong to ("origin|userNo")
    qint64 freshMs = 3000;
};

// GET answers shared by the callers that ask for the latest state rather than
// for a read of their own (RequestOptions::shareLatest): the start-up loads,
// the return to the foreground, a resync after (re)connecting. Such a caller
// joins the same request (path and query) of the same account while it runs,
// or takes its answer while it is at most `freshMs` old; the realtime line
// brings what changed since. Every other request is passed on as it is, and
// a GET's answer is kept for later sharers when it started after the kept
// one. A write drops what was kept under its path, and a change of account
// drops everything. The shared request carries the first caller's options;
// each caller leaves through its own signal, and when all have left the
// request is aborted.
std::unique_ptr<HttpClient> createSharedReadHttpClient(HttpClient &inner, SharedReadsConfig config);

} // namespace plix
