// The edit box's history, for undo and redo. A step is one splice of the
// text (what was removed at a position and what was put there) together with
// the selection before it. A run of typing keeps growing one step until
// anything else happens, so that one undo takes back the whole run.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace winsys {

struct EditChange {
    size_t pos = 0;
    std::string removed;
    std::string inserted;
    size_t anchor_before = 0;
    size_t caret_before = 0;
};

class EditUndo {
public:
    static constexpr size_t max_steps = 100;

    // typing: the change types at the caret and may join the step typed before it.
    void record(EditChange, bool typing);
    // Ends the current run of typing: the next change is a new step.
    void close_group() { m_open = false; }
    void clear();

    bool can_undo() const { return !m_undo.empty(); }
    bool can_redo() const { return !m_redo.empty(); }
    // The step to take back (or to do again); it moves to the other list.
    EditChange take_undo();
    EditChange take_redo();

private:
    std::deque<EditChange> m_undo;
    std::vector<EditChange> m_redo;
    bool m_open = false; // the last step is typing that may still grow
};

} // namespace winsys
