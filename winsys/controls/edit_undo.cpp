// The edit box's undo and redo lists. The oldest step goes once there are
// more than max_steps, so the history costs at most max_steps splices of a
// box's worth of text.
#include "winsys/controls/edit_undo.h"

#include <cassert>
#include <utility>

namespace winsys {

void EditUndo::record(EditChange change, bool typing)
{
    m_redo.clear();
    if (typing && m_open && !m_undo.empty() && change.removed.empty()) {
        EditChange& last = m_undo.back();
        if (last.pos + last.inserted.size() == change.pos) {
            last.inserted += change.inserted;
            return;
        }
    }
    m_undo.push_back(std::move(change));
    if (m_undo.size() > max_steps)
        m_undo.pop_front();
    m_open = typing;
}

void EditUndo::clear()
{
    m_undo.clear();
    m_redo.clear();
    m_open = false;
}

EditChange EditUndo::take_undo()
{
    assert(can_undo());
    EditChange c = std::move(m_undo.back());
    m_undo.pop_back();
    m_redo.push_back(c);
    m_open = false;
    return c;
}

EditChange EditUndo::take_redo()
{
    assert(can_redo());
    EditChange c = std::move(m_redo.back());
    m_redo.pop_back();
    m_undo.push_back(c);
    m_open = false;
    return c;
}

} // namespace winsys
