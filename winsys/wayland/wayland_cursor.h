// The pointer's image: the desktop's cursor theme and size (the environment's
// XCURSOR_THEME and XCURSOR_SIZE first, then the settings portal's; else the
// default theme at 24 pixels), loaded with libwayland-cursor at the scale of
// the surface under the pointer, on a surface of its own.
#pragma once

#include <cstdint>
#include <string>

#include "winsys/boundary/desktop_settings.h"
#include "winsys/boundary/display.h"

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

    // Shows shape for the pointer's enter with serial, at an integer scale,
    // from the cursor theme and size that look names (loaded anew when they
    // or the scale change).
    void show(wl_pointer*, std::uint32_t serial, CursorShape, int scale,
              DesktopSettings const& look);

private:
    wl_compositor* m_compositor;
    wl_shm* m_shm;
    wl_surface* m_surface = nullptr;
    wl_cursor_theme* m_theme = nullptr;
    int m_theme_size = 0;     // the pixel size m_theme was loaded at
    std::string m_theme_name; // and its name; empty: the default theme
};

} // namespace winsys
