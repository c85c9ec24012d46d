/*
 * Queues alerts and shows the front one, resuming each waiting caller with the chosen button's
 * index, or -1 for an invalid choice or when the host is destroyed.
 */
#include "app/overlays/alert_host.h"

namespace plix::app {

AlertHost::AlertHost(QObject *parent) : QObject(parent) {}

AlertHost::~AlertHost() {
    for (Open &open : queue_)
        open.answer.resolve(-1);
}

QCoro::Task<int> AlertHost::ask(AlertRequest request) {
    Deferred<int> answer;
    queue_.push_back({std::move(request), answer});
    // Later alerts wait behind the front one, so what is shown has not changed.
    if (queue_.size() == 1)
        emit changed();
    co_return co_await answer;
}

void AlertHost::answer(int index) {
    if (queue_.empty())
        return;
    Open open = std::move(queue_.front());
    // Removed before resolving, since the resumed caller may ask again.
    queue_.pop_front();
    const bool valid = index >= 0 && index < open.request.buttons.size();
    open.answer.resolve(valid ? index : -1);
    emit changed();
}

} // namespace plix::app
