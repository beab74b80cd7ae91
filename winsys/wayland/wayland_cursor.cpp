// The theme is loaded with the first enter, not at start-up: many windows
// are closed before the pointer ever comes to them.
#include "winsys/wayland/wayland_cursor.h"

#include <wayland-client.h>
#include <wayland-cursor.h>

#include <algorithm>

#include "winsys/boundary/desktop_names.h"

namespace winsys {

WaylandCursor::WaylandCursor(wl_compositor* compositor, wl_shm* shm)
    : m_compositor(compositor), m_shm(shm)
{
}

// The cursors and their buffers belong to the theme and go with it. Both members are null if
// show() never got far enough to create them.
WaylandCursor::~WaylandCursor()
{
    if (m_theme)
        wl_cursor_theme_destroy(m_theme);
    if (m_surface)
        wl_surface_destroy(m_surface);
}

void WaylandCursor::show(wl_pointer* pointer, std::uint32_t serial, CursorShape shape, int scale,
                         DesktopSettings const& look)
{
    scale = std::clamp(scale, 1, 8);
    // The theme is loaded in buffer pixels: size 24 at scale 2 asks for 48, and a setting of 300
    // is cut to 256 before scaling. The clamp above keeps scale at 1 or more, as the hotspot is
    // divided by it.
    int size =
        (look.cursor_size > 0 ? std::min(look.cursor_size, 256) : default_cursor_size) * scale;
    if (!m_theme || m_theme_size != size || m_theme_name != look.cursor_theme) {
        if (m_theme)
            wl_cursor_theme_destroy(m_theme);
        m_theme = wl_cursor_theme_load(
            look.cursor_theme.empty() ? nullptr : look.cursor_theme.c_str(), size, m_shm);
        m_theme_size = size;
        m_theme_name = look.cursor_theme;
    }
    if (!m_theme)
        return;
    wl_cursor* cursor = nullptr;
    // The names are tried in order, and the first one the theme has is used.
    for (char const* n : cursor_names(shape))
        if (!cursor)
            cursor = wl_cursor_theme_get_cursor(m_theme, n);
    if (!cursor || cursor->image_count == 0)
        return;
    wl_cursor_image* image = cursor->images[0];
    wl_buffer* buffer = wl_cursor_image_get_buffer(image);
    if (!buffer)
        return;
    if (!m_surface)
        m_surface = wl_compositor_create_surface(m_compositor);
    // The buffer scale makes a 48-pixel image cover 24 logical pixels. The hotspot is given in
    // those logical units too, so 10 in the image becomes 5.
    wl_surface_set_buffer_scale(m_surface, scale);
    wl_surface_attach(m_surface, buffer, 0, 0);
    wl_surface_damage_buffer(m_surface, 0, 0, static_cast<std::int32_t>(image->width),
                             static_cast<std::int32_t>(image->height));
    wl_surface_commit(m_surface);
    wl_pointer_set_cursor(pointer, serial, m_surface,
                          static_cast<std::int32_t>(image->hotspot_x) / scale,
                          static_cast<std::int32_t>(image->hotspot_y) / scale);
}

} // namespace winsys
