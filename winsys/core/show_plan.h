// What a show command means for a top-level, decided in one place for every
// display: from the command and the top-level's present state to whether it
// is visible, its state, whether it is activated, and what a later restore
// brings back. Displays only ever hear the outcome (Display::set_state and
// set_visible), never the command.
#pragma once

#include <functional>

#include "winsys/boundary/display.h"

namespace winsys {

// A top-level as far as showing goes.
struct ShowState {
    bool visible = false;
    WindowState state = WindowState::normal;
    // Minimised from maximised: restoring maximises it again.
    bool restore_maximized = false;
    friend bool operator==(ShowState const&, ShowState const&) = default;
};

struct ShowPlan {
    ShowState next;
    bool activate = false; // ask for the top-level to become the active window
};

// The plan for one show command (SW_HIDE .. SW_FORCEMINIMIZE; SW_SHOWDEFAULT
// as SW_SHOWNORMAL, since ShowWindow resolves it first). Commands out of
// range change nothing.
ShowPlan plan_show(int show_command, ShowState const& now);

// Hears each show command ShowWindow is given for a top-level, before the
// display is asked anything: tests keep a record of commands with it. Empty
// to stop; the listener goes with the display.
using ShowListener = std::function<void(TopLevelId, int show_command)>;
void set_show_listener(ShowListener);

} // namespace winsys
