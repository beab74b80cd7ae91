// The Wayland display is a module of its own (velmora-wayland.so), loaded
// only when the session names a compositor: linked into the program, its
// libraries (libwayland, xkbcommon, libdecor) would be loaded and relocated
// by every start on X11 too. This is what the loader and the module agree on.
#pragma once

#include <string>

#include "winsys/boundary/display_note.h"

namespace winsys {

class Display;

namespace wayland_module {

inline constexpr char const file[] = "velmora-wayland.so";
inline constexpr char const entry[] = "winsys_wayland_open";
// The display, or null with error set to one line. Its notes go to note,
// the program's sink (the module's copy of the sink is its own).
using Entry = Display* (*)(std::string* error, DisplayNoteSink note);

} // namespace wayland_module

} // namespace winsys
