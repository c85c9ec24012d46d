#pragma once

#include "core/messages/message_changes.h"

namespace plix {

// Row operations of a MessageList, in the order the list makes them; a list
// model maps each to its begin/end calls or a role-scoped dataChanged. Row
// numbers are those of the list at the time of the call; between a begin and
// its end the list is being changed and is not read.
class MessageRowObserver {
public:
    virtual ~MessageRowObserver() = default;
    virtual void beginInsertRows(int first, int last) = 0;
    virtual void endInsertRows() = 0;
    virtual void beginRemoveRows(int first, int last) = 0;
    virtual void endRemoveRows() = 0;
    // The row at `from` ends up at index `to` of the list after the move.
    virtual void beginMoveRow(int from, int to) = 0;
    virtual void endMoveRow() = 0;
    virtual void rowChanged(int row, MessageChanges changes) = 0;
};

} // namespace plix
