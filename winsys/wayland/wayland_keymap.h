// The compositor's keymap: a file descriptor of a given size that holds an
// XKB keymap as text. It is mapped read-only and private, checked (its size,
// within the file, its text ending within it), and handed to xkbcommon; anything else is
// refused with null, and the keyboard keeps the keymap it had.
#pragma once

#include <cstdint>

struct xkb_context;
struct xkb_keymap;

namespace winsys {

// Takes ownership of fd. format is wl_keyboard's keymap format.
xkb_keymap* load_wayland_keymap(xkb_context*, std::uint32_t format, int fd, std::uint32_t size);

} // namespace winsys
