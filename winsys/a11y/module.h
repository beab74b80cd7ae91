// What the core and the bridge's module agree on: the one symbol the core
// looks up in velmora-a11y.so, and the build the module was made with. The
// module uses the window system inside the executable (which exports it for
// this), so only the module of the same build will do.
#pragma once

namespace winsys::a11y {

inline constexpr char const module_file[] = "velmora-a11y.so";
inline constexpr char const module_entry[] = "winsys_a11y_start";

// The module's entry: starts a bridge for the open display, on the window
// system's thread, after the first paint. False when build is not the
// module's own.
using ModuleEntry = bool (*)(char const* build);

} // namespace winsys::a11y

extern "C" bool winsys_a11y_start(char const* build);
