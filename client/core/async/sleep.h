#pragma once

#include "core/async/abort_signal.h"
#include "core/time/clock.h"

#include <QCoro/QCoroTask>

namespace plix {

// Finishes after `ms` on `clock`, or fails with the signal's reason as soon as
// `signal` aborts. The clock must outlive the wait.
QCoro::Task<> sleepFor(Clock &clock, qint64 ms, AbortSignal signal = {});

} // namespace plix
