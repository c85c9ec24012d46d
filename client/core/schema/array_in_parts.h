#pragma once

// readArray for long arrays, read in parts on a thread pool.

#include "core/async/fork_join.h"
#include "core/schema/collections.h"

#include <vector>

namespace plix::schema {

// Reads as readArray does, and fails the same way: a bad element fails the
// array with the path of the first bad one. With a pool and at least
// `minPart` elements per part, runs of elements are read at once on its
// threads, so `read` must be safe to call from several threads at a time.
template<typename Read>
QList<ReadResult<Read>> readArrayInParts(QThreadPool *pool, const QJsonValue &value, Read &&read,
                                         qsizetype minPart = 128) {
    if (!value.isArray())
        failType(value, QLatin1StringView("array"));
    const QJsonArray array = value.toArray();
    const qsizetype size = array.size();
    const qsizetype parts = forkJoinParts(pool, size, minPart);
    if (parts < 2)
        return readArray(value, read);
    std::vector<QList<ReadResult<Read>>> lists(static_cast<size_t>(parts));
    forkJoin(pool, parts, [&](qsizetype part) {
        lists[size_t(part)] = detail::readElements(array, size * part / parts, size * (part + 1) / parts, read);
    });
    QList<ReadResult<Read>> items = std::move(lists.front());
    items.reserve(size);
    for (size_t part = 1; part < lists.size(); ++part) {
        for (auto &item : lists[part])
            items.append(std::move(item));
    }
    return items;
}

} // namespace plix::schema
