// The display table's row for Wayland (winsys/display_table/displays.cpp): whether the
// session names a compositor, and the display from the module, loaded then.
#pragma once

#include <memory>
#include <string>

#include "winsys/boundary/display.h"

namespace winsys {

// Whether the environment names a compositor: the display table tries this
// display unasked only then.
bool wayland_announced();
// Loads the module and connects to the compositor named by $WAYLAND_DISPLAY.
// On failure returns null and sets error to one line.
std::unique_ptr<Display> make_wayland_display(std::string& error);

} // namespace winsys
