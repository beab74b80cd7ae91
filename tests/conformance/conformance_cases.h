// The conformance table: cases that every display must answer alike, each a
// list of steps on one top-level window with the answers the window system
// must give after each step, and, where a display cannot give an answer, what
// it gives instead and why. The same table runs in-process on the headless
// display (tests/unit/conformance_test.cpp), end to end on X11 under openbox
// (tests/e2e/test_conformance.py) and on Wayland under sway and weston
// (tests/e2e/test_wl_conformance.py), the last two through winsys-conformance.
#pragma once

#include <string>
#include <vector>

#include "winsys/api.h"
#include "winsys/boundary/display.h"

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

// The displays the table runs on.
enum class On { headless, x11, wayland };

// Why a display cannot give one of the table's answers: each is a limit of
// what its protocol lets a client know or ask, written out by why_text (and
// in the README's list of differences).
enum class Why {
    position,         // no position for clients
    maximize_asked,   // maximising is a request the compositor may refuse
    minimize_unseen,  // no minimised state in the protocol
    no_unminimize,    // no request that brings a minimised window back
    activation,       // which window is active is the compositor's choice
    popup_placement,  // popups are placed against a window the compositor placed
    selection_serial, // a selection is taken with the serial of the user's latest input
};

// The answers a display gives instead of the table's for some keys, and why.
// A value "?" is the compositor's choice or unknown to the client: it is not
// compared with the table, and the end-to-end test checks it against what
// the compositor shows where it shows it.
struct Difference {
    On display;
    std::string want;
    Why why;
};

struct Step {
    Action action;
    int command = 0;
    RECT rect{};
    winsys::Selection selection = winsys::Selection::clipboard;
    std::string text;
    // The answers that must be given after it, as key=value words:
    //   window=open|gone  quit=<exit code>  visible, iconic, zoomed, active=0|1
    //   outer=l,t,r,b (GetWindowRect)  outer_size=WxH  size=restored|minimized|
    //   maximized (the last WM_SIZE)  popup=l,t,r,b  popup_size=WxH
    //   pasted=<answer_text>|none
    std::string want;
    std::vector<Difference> differs;
};

struct Case {
    std::string name;
    std::vector<Step> steps;
};

// Every case; names are unique and hold no spaces.
std::vector<Case> const& cases();
Case const* find_case(std::string const& name);

// The answers a display must give after a step: the table's, with the
// display's differences put in their place.
std::string want_on(Step const&, On);
// The differences a display has at a step.
std::vector<Difference> differences_on(Step const&, On);
char const* why_text(Why);
// One word for it: "position", "maximize_asked" ...
char const* why_name(Why);
// "headless", "x11", "wayland"; false for another name.
bool display_named(std::string const& name, On& out);

bool is_external(Action);
// What a step does, as one line of words: "show SW_MINIMIZE", "move 1,2,3,4",
// "copy clipboard <percent-encoded text>" ...; the end-to-end test reads it.
std::string describe(Step const&);

} // namespace conformance
