// The pointer's image: the cursor theme ($XCURSOR_THEME, $XCURSOR_SIZE, or
// the theme's default at 24 pixels) loaded with libwayland-cursor at the
// scale of the surface under the pointer, on a surface of its own.
#pragma once

#include <cstdint>

#include "winsys/display.h"

struct wl_compositor;
struct wl_pointer;
struct wl_shm;
struct wl_surface;
struct wl_cursor_theme;

namespace winsys {

class WaylandCursor {
public:
    WaylandCursor(wl_compositor*, wl_shm*);
    ~WaylandCursor();
    WaylandCursor(WaylandCursor const&) = delete;
    WaylandCursor& operator=(WaylandCursor const&) = delete;

    // Shows shape for the pointer's enter with serial, at an integer scale.
    void show(wl_pointer*, std::uint32_t serial, CursorShape, int scale);

private:
    wl_compositor* m_compositor;
    wl_shm* m_shm;
    wl_surface* m_surface = nullptr;
    wl_cursor_theme* m_theme = nullptr;
    int m_theme_scale = 0; // the scale m_theme was loaded at
};

} // namespace winsys
