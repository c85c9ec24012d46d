#pragma once

// Splitting one large piece of pure work (parsing or reading a big answer)
// over the pool's threads, so the event loop waits for a fraction of it.

#include <QtCore/QtGlobal>

#include <functional>

QT_BEGIN_NAMESPACE
class QThreadPool;
QT_END_NAMESPACE

namespace plix {

// Runs part(0) … part(count - 1), on the pool's idle threads and on the
// caller's, and returns when every part has run. The parts must share nothing
// mutable with each other or with the caller's thread. When parts throw, the
// exception of the lowest-numbered one is rethrown here. Without a pool (or
// with one part) everything runs on the caller's thread.
void forkJoin(QThreadPool *pool, qsizetype count, const std::function<void(qsizetype part)> &part);

// How many parts to cut `size` units of work into, each at least `minPart`
// units, and no more than the pool's threads and the caller's can run.
qsizetype forkJoinParts(QThreadPool *pool, qsizetype size, qsizetype minPart);

} // namespace plix
