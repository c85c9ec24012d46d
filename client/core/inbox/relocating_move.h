#pragma once

#include <QtCore/QList>

#include <cstddef>
#include <cstring>

namespace plix {

// Moves one element of a list to another index by shifting the elements in
// between as raw memory. QList::move rotates by swapping every element in
// between, which for a long list of heavy rows costs more than the row's own
// update. Only for types declared Q_RELOCATABLE_TYPE.
template<typename T>
void relocatingMove(QList<T> &list, qsizetype from, qsizetype to) {
    static_assert(QTypeInfo<T>::isRelocatable, "the element type must be relocatable");
    if (from == to)
        return;
    T *const items = list.data(); // detaches
    alignas(T) std::byte held[sizeof(T)];
    std::memcpy(static_cast<void *>(held), static_cast<const void *>(items + from), sizeof(T));
    if (from < to)
        std::memmove(static_cast<void *>(items + from), static_cast<const void *>(items + from + 1),
                     std::size_t(to - from) * sizeof(T));
    else
        std::memmove(static_cast<void *>(items + to + 1), static_cast<const void *>(items + to),
                     std::size_t(from - to) * sizeof(T));
    std::memcpy(static_cast<void *>(items + to), static_cast<const void *>(held), sizeof(T));
}

} // namespace plix
