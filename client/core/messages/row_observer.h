#pragma once

namespace plix {

// Row operations of a list, in the order the list makes them; a list model
// maps each to its begin/end calls, and a change to a dataChanged (scoped to
// the roles `Change` names, when the list says which changed). Row numbers
// are those of the list at the time of the call; between a begin and its end
// the list is being changed and is not read.
template<typename... Change>
class RowObserver {
public:
    virtual ~RowObserver() = default;
    virtual void beginInsertRows(int first, int last) = 0;
    virtual void endInsertRows() = 0;
    virtual void beginRemoveRows(int first, int last) = 0;
    virtual void endRemoveRows() = 0;
    // The row at `from` ends up at index `to` of the list after the move.
    virtual void beginMoveRow(int from, int to) = 0;
    virtual void endMoveRow() = 0;
    virtual void rowChanged(int row, Change... changes) = 0;
};

} // namespace plix
