// What other clients write into our windows' properties, read without the
// server: pure functions from a property as it came back (type, format,
// values) to what we believe of it, so that each can be tested, and fuzzed,
// on its own. Anything malformed says nothing.
#pragma once

#include <optional>

#include "winsys/boundary/display.h"
#include "winsys/x11/x11_property.h"

namespace winsys {

// _NET_FRAME_EXTENTS (EWMH): CARDINAL[4] left, right, top, bottom, each
// clamped to a quarter of the screen's size on its axis.
std::optional<Insets> frame_extents_of(X11Property const&, int screen_width, int screen_height);
// WM_STATE (ICCCM 4.1.3.1): whether it says Iconic.
bool wm_state_says_iconic(X11Property const&, Atom wm_state);
// _NET_WM_STATE (EWMH): whether it holds both maximised states.
bool net_wm_state_maximized(X11Property const&, Atom vert, Atom horz);

} // namespace winsys
