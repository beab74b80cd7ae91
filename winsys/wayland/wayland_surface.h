// A top-level's pixels: one persistent image the window system draws into
// (cairo, at the top-level's device scale), and wl_shm buffers that carry it
// to the compositor. Each paint's damage is copied into a free buffer (two,
// the released one reused; a third only while both are held), attached and
// damaged in buffer pixels. A frame callback throttles the commits: paints
// that come while one is on its way are merged and go out after it.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "winsys/boundary/display.h"

struct wl_buffer;
struct wl_callback;
struct wl_shm;
struct wl_surface;

namespace winsys {

class WaylandSurface {
public:
    WaylandSurface(wl_shm*, wl_surface*);
    ~WaylandSurface();
    WaylandSurface(WaylandSurface const&) = delete;
    WaylandSurface& operator=(WaylandSurface const&) = delete;

    // The content's logical size and the device pixels per logical pixel;
    // the pixels that still fit stay. integer_scale: the buffer's scale is
    // told with set_buffer_scale (else a viewport gives its logical size).
    // True when the image was made anew: what it lacks must be painted.
    bool resize(int width, int height, double scale, bool integer_scale);
    int width() const { return m_width; }
    int height() const { return m_height; }
    int device_width() const { return m_device_width; }
    int device_height() const { return m_device_height; }
    bool painted() const { return m_painted; }

    cairo_t* begin();
    // dirty in logical pixels.
    void end(IRect const& dirty);
    // The whole content goes out with the next present.
    void damage_all();
    // Sends what was painted since the last commit, when the surface may
    // show it: mapped (its first configure acked) and no frame on its way.
    void present(bool mapped);
    // Whether a buffer of ours has ever been committed: the first paint is
    // on its way to the screen.
    bool presented() const { return m_presented; }
    // The surface lost its role: nothing is on its way any more.
    void unmapped();
    // The compositor is ready for a new frame.
    void frame_done();

    struct Buffer;

private:
    Buffer* free_buffer();
    void drop_buffers();

    wl_shm* m_shm;
    wl_surface* m_surface;
    cairo_surface_t* m_image = nullptr; // what the window system draws
    cairo_t* m_cr = nullptr;
    int m_width = 0, m_height = 0;
    int m_device_width = 0, m_device_height = 0;
    double m_scale = 1.0;
    bool m_integer_scale = true;
    bool m_scale_told = false; // set_buffer_scale matches m_scale
    bool m_presented = false;
    bool m_painted = false;
    IRect m_damage; // device pixels, not yet sent
    wl_callback* m_frame = nullptr;
    std::vector<Buffer*> m_buffers;
};

} // namespace winsys
