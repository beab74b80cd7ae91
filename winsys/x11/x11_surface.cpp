// The back buffer. The pixmap is created at the first paint (and on each
// resize), so a window that is never shown costs no server memory beyond its
// window. Copies use a GC without graphics exposures: the pixmap is always
// complete, so the server never needs to tell us about missing parts.
#include "winsys/x11/x11_surface.h"

#include <cairo-xlib.h>

#include <algorithm>

namespace winsys {

X11Surface::X11Surface(::Display* dpy, ::Window window, Visual* visual, int depth)
    : m_dpy(dpy), m_window(window), m_visual(visual), m_depth(depth)
{
}

// Released in order of dependence: the context draws on the surface, and the surface on the
// pixmap. The window is not destroyed here.
X11Surface::~X11Surface()
{
    if (m_cr)
        cairo_destroy(m_cr);
    if (m_surface)
        cairo_surface_destroy(m_surface);
    if (m_pixmap)
        XFreePixmap(m_dpy, m_pixmap);
    if (m_gc)
        XFreeGC(m_dpy, m_gc);
}

void X11Surface::create(int width, int height)
{
    // X refuses a pixmap with a zero side.
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (!m_gc) {
        XGCValues values{};
        values.graphics_exposures = False;
        m_gc = XCreateGC(m_dpy, m_window, GCGraphicsExposures, &values);
    }
    Pixmap pixmap = XCreatePixmap(m_dpy, m_window, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), static_cast<unsigned>(m_depth));
    if (m_pixmap) {
        // Drawing that cairo still holds back must reach the old pixmap before the server copies
        // from it.
        if (m_surface)
            cairo_surface_flush(m_surface);
        // m_width and m_height are still the old size here. Going from 800 x 600 to 1000 x 500
        // copies 800 x 500.
        XCopyArea(m_dpy, m_pixmap, pixmap, m_gc, 0, 0,
                  static_cast<unsigned>(std::min(width, m_width)),
                  static_cast<unsigned>(std::min(height, m_height)), 0, 0);
    }
    if (m_surface)
        cairo_surface_destroy(m_surface);
    if (m_pixmap)
        XFreePixmap(m_dpy, m_pixmap);
    m_pixmap = pixmap;
    m_surface = cairo_xlib_surface_create(m_dpy, m_pixmap, m_visual, width, height);
    // A new cairo surface starts at scale 1, so the remembered scale is set again.
    cairo_surface_set_device_scale(m_surface, m_scale, m_scale);
}

void X11Surface::set_scale(double scale)
{
    m_scale = scale;
    if (m_surface)
        cairo_surface_set_device_scale(m_surface, scale, scale);
}

void X11Surface::resize(int width, int height)
{
    if (width == m_width && height == m_height)
        return;
    // Before the first begin() only the size is recorded. Otherwise create() must run before the
    // members change, because it reads the old size from them.
    if (m_pixmap)
        create(width, height);
    m_width = width;
    m_height = height;
}

cairo_t* X11Surface::begin()
{
    if (!m_pixmap)
        create(m_width, m_height);
    // A context left by a begin() without its end() is dropped here. The returned context stays
    // ours, and end() destroys it, so the caller must not use it after that.
    if (m_cr)
        cairo_destroy(m_cr);
    m_cr = cairo_create(m_surface);
    return m_cr;
}

void X11Surface::end(IRect const& dirty)
{
    if (m_cr) {
        cairo_destroy(m_cr);
        m_cr = nullptr;
    }
    if (!m_surface)
        return;
    // The copy below is a plain X request that bypasses cairo, so cairo's pending drawing has to
    // be sent first.
    cairo_surface_flush(m_surface);
    m_painted = true;
    copy_to_window(dirty);
}

bool X11Surface::expose(IRect const& r)
{
    if (!m_painted)
        return false;
    copy_to_window(r);
    return true;
}

void X11Surface::copy_to_window(IRect const& r)
{
    // Clipped to the buffer: on a 40 pixel wide one, -10 to 50 becomes 0 to 40. An empty result
    // must return early, since a negative width cast to unsigned would become huge.
    int left = std::max(r.left, 0);
    int top = std::max(r.top, 0);
    int right = std::min(r.right, m_width);
    int bottom = std::min(r.bottom, m_height);
    if (right <= left || bottom <= top)
        return;
    XCopyArea(m_dpy, m_pixmap, m_window, m_gc, left, top, static_cast<unsigned>(right - left),
              static_cast<unsigned>(bottom - top), left, top);
}

} // namespace winsys
