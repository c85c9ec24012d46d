#pragma once

#include "core/async/abort_signal.h"
#include "core/async/single_flight.h"
#include "core/errors/error.h"

#include <QCoro/QCoroTask>
#include <QtCore/QJsonObject>

#include <functional>
#include <memory>

namespace plix {

// A caller stopped waiting for the launch settings.
class LaunchSettingsCancelledError : public AbortError {
public:
    LaunchSettingsCancelledError();
};

// Callers that agree on the owner (API origin and user) join one request for
// the launch settings. Each caller may abort its own wait; the request itself
// is aborted only when its last caller has left before it settled. A request
// whose owner no longer matches is left to its callers and not joined.
class SharedSettingsFetch {
public:
    using Fetch = std::function<QCoro::Task<QJsonObject>(AbortSignal)>;

    // `fetch` gets the request's own signal; `owner` is read per call.
    SharedSettingsFetch(Fetch fetch, std::function<QString()> owner);

    // Throws LaunchSettingsCancelledError when `signal` aborts, otherwise
    // what the shared request settles with.
    QCoro::Task<QJsonObject> fetch(AbortSignal signal = {});
    bool isRunning() const { return current_ && current_->flight.isRunning(); }

private:
    struct Shared {
        QString owner;
        SingleFlight<QJsonObject> flight;
    };

    Fetch fetch_;
    std::function<QString()> owner_;
    std::shared_ptr<Shared> current_;
};

} // namespace plix
