#pragma once

#include "core/messages/message_changes.h"
#include "core/messages/row_observer.h"

namespace plix {

// A MessageList's rows; a change says which groups of the record changed.
using MessageRowObserver = RowObserver<MessageChanges>;

} // namespace plix
