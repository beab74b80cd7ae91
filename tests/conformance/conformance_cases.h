// The conformance table: cases that every display must answer alike, each a
// list of steps on one top-level window with the answers the window system
// must give after each step. The same table runs in-process on the headless
// display (tests/unit/conformance_test.cpp) and end to end on X11 under
// openbox (tests/e2e/test_conformance.py through winsys-conformance).
#pragma once

#include <string>
#include <vector>

#include "winsys/api.h"
#include "winsys/display.h"

namespace conformance {

enum class Action {
    show,  // ShowWindow(window, command)
    move,  // MoveWindow(window, rect)
    popup, // a popup top-level at rect, shown as a menu is (SW_SHOWNA); it replaces the last
    copy,  // the window system takes the selection with text
    paste, // asks for the selection's text
    // Done by someone else than the program: the harness does them through
    // the display's user (xdotool, wmctrl, xclip; the headless display's
    // driving calls).
    foreign,       // another program takes the selection with text
    user_minimize, // the user iconifies the window with the window manager
    user_maximize, // ... maximises it
    user_activate, // ... activates it (the task bar): an iconified one comes back
    user_close,    // ... closes it
};

struct Step {
    Action action;
    int command = 0;
    RECT rect{};
    winsys::Selection selection = winsys::Selection::clipboard;
    std::string text;
    // The answers that must be given after it, as key=value words:
    //   window=open|gone  quit=<exit code>  visible, iconic, zoomed, active=0|1
    //   outer=l,t,r,b (GetWindowRect)  size=restored|minimized|maximized (the
    //   last WM_SIZE)  popup=l,t,r,b  pasted=<answer_text>|none
    std::string want;
};

struct Case {
    std::string name;
    std::vector<Step> steps;
};

// Every case; names are unique and hold no spaces.
std::vector<Case> const& cases();
Case const* find_case(std::string const& name);

bool is_external(Action);
// What a step does, as one line of words: "show SW_MINIMIZE", "move 1,2,3,4",
// "copy clipboard <percent-encoded text>" ...; the end-to-end test reads it.
std::string describe(Step const&);

} // namespace conformance
