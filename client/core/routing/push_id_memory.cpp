/*
 * Keeps a bounded first-in, first-out record of ids: a queue gives the order of arrival, a set the
 * lookups, and both hold the same ids.
 */
#include "core/routing/push_id_memory.h"

namespace plix {

bool PushIdMemory::remember(const QString &id) {
    if (id.isEmpty() || id.size() > kMaxIdLength || seen_.contains(id))
        return false;
    order_.push_back(id);
    seen_.insert(id);
    if (qsizetype(order_.size()) > kCapacity) {
        seen_.remove(order_.front());
        order_.pop_front();
    }
    return true;
}

void PushIdMemory::clear() {
    order_.clear();
    seen_.clear();
}

} // namespace plix
