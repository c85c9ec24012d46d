#pragma once

#include "core/messages/row_observer.h"

namespace plix {

// The conversation list's rows.
using InboxRowObserver = RowObserver<>;

} // namespace plix
