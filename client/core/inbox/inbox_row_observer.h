#pragma once

namespace plix {

// Row operations of the conversation list, in the order the store makes
// them; a list model maps each to its begin/end calls. Row numbers are those
// of the list at the time of the call.
class InboxRowObserver {
public:
    virtual ~InboxRowObserver() = default;
    virtual void beginInsertRows(int first, int last) = 0;
    virtual void endInsertRows() = 0;
    virtual void beginRemoveRows(int first, int last) = 0;
    virtual void endRemoveRows() = 0;
    // The row at `from` ends up at index `to` of the list after the move.
    virtual void beginMoveRow(int from, int to) = 0;
    virtual void endMoveRow() = 0;
    virtual void rowChanged(int row) = 0;
};

} // namespace plix
