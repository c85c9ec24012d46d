/*
 * Remembers when each key was last allowed and refuses it until the window has passed; a refused
 * attempt isn't recorded, so retrying doesn't lengthen the wait.
 */
#include "devserver/rate_limiter.h"

#include "core/time/clock.h"

namespace plix::devserver {

qint64 RateLimiter::tryAcquire(const QString &key) {
    const qint64 now = clock_.monotonicMs();
    const auto found = last_.constFind(key);
    // With a window of 60000, a key allowed at 1000 and tried again at 21000 gets 40000.
    if (found != last_.constEnd() && now - *found < windowMs_)
        return windowMs_ - (now - *found);
    // Pruning scans the whole map, so it waits until more than 10,000 keys are held.
    if (last_.size() > 10'000)
        prune(now);
    last_.insert(key, now);
    return 0;
}

void RateLimiter::prune(qint64 now) {
    for (auto it = last_.begin(); it != last_.end();) {
        if (now - *it >= windowMs_)
            it = last_.erase(it);
        else
            ++it;
    }
}

} // namespace plix::devserver
