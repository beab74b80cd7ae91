// Whether the process has room to get as far as its first paint, asked
// before the display opens. Pango loads fonts on threads of its own, and GLib
// aborts the process when one cannot start, as fontconfig crashes when an
// allocation fails; so a tight address-space limit has to be found here,
// while failing is still one line and exit 1.
#pragma once

#include <cstddef>
#include <string>

namespace winsys {

// Address space the first paint needs beyond what is mapped at the probe
// (some 21 MB: the program and its libraries), besides the font threads'
// stacks: the display's connection, fonts, shaping, the window's buffers.
// With the threads kept to the main malloc arena (start_probe.cpp), measured
// on Debian 12 with DejaVu Sans at some 3 MB: the first paint fails at a
// 38 MB limit and runs at 40. Before that, a font thread's own arena (64 MB,
// got or not by chance) was the whole difference, and no margin short of it
// would do. The earlier figure, some 31 MB with the 100-odd fonts of a small
// desktop, is kept as the floor of the margin, and 64 MB stays refused.
inline constexpr size_t start_reserve_bytes = size_t{40} << 20;

// True when nothing limits the address space, or when two threads (as many
// as pango runs at once) and a mapping of start_reserve_bytes could be had
// together. Otherwise false, with error one line on what is missing.
bool probe_start_resources(std::string& error);

} // namespace winsys
