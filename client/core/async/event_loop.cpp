#include "core/async/event_loop.h"

#include <QtCore/QObject>

namespace plix {

void postToEventLoop(std::function<void()> task) {
    // One receiver per thread, so a task runs on the thread that posted it.
    thread_local QObject anchor;
    QMetaObject::invokeMethod(&anchor, std::move(task), Qt::QueuedConnection);
}

} // namespace plix
