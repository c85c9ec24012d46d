/*
 * Lets callers with the same owner share one settings request, and starts a new one when the owner
 * differs.
 */
#include "core/launch/launch_settings_fetch.h"

using namespace Qt::StringLiterals;

namespace plix {

LaunchSettingsCancelledError::LaunchSettingsCancelledError() : AbortError(u"Launch settings cancelled"_s) {}

SharedSettingsFetch::SharedSettingsFetch(Fetch fetch, std::function<QString()> owner)
    : fetch_(std::move(fetch)), owner_(std::move(owner)) {}

QCoro::Task<QJsonObject> SharedSettingsFetch::fetch(AbortSignal signal) {
    // A caller that has already aborted leaves before it could start or join a request.
    if (signal.aborted())
        throw LaunchSettingsCancelledError();
    const QString owner = owner_();
    if (!current_ || current_->owner != owner) {
        current_ = std::make_shared<Shared>();
        current_->owner = owner;
    }
    // Held by this frame, so a superseded request lives on for its callers.
    const std::shared_ptr<Shared> shared = current_;
    auto joined = shared->flight.run(fetch_, signal);
    try {
        co_return co_await std::move(joined);
    } catch (const std::exception &) {
        // The caller's own abort surfaces as the cancelled error, whatever the shared request
        // threw; other failures pass on unchanged.
        if (signal.aborted())
            throw LaunchSettingsCancelledError();
        throw;
    }
}

} // namespace plix
