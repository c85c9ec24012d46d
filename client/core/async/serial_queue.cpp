/*
 * Ties lane lifetime to the queues: destructors close lanes, and idle keyed lanes leave the map.
 */
#include "core/async/serial_queue.h"

namespace plix {

SerialQueue::SerialQueue() : lane_(std::make_shared<detail::SerialLane>()) {}

SerialQueue::~SerialQueue() {
    lane_->close();
}

KeyedSerialQueue::~KeyedSerialQueue() {
    for (const auto &lane : std::as_const(lanes_))
        lane->close();
}

std::shared_ptr<detail::SerialLane> KeyedSerialQueue::laneFor(const QString &key) {
    auto &lane = lanes_[key];
    if (!lane) {
        lane = std::make_shared<detail::SerialLane>();
        lane->onIdle = [this, key] { lanes_.remove(key); };
    }
    return lane;
}

int KeyedSerialQueue::size(const QString &key) const {
    // value() returns a null pointer for an unknown key and inserts nothing, unlike operator[] in
    // laneFor().
    const auto lane = lanes_.value(key);
    return lane ? lane->size() : 0;
}

} // namespace plix
