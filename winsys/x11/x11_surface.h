// A top-level's back buffer: an X pixmap of the window's size and visual with
// a cairo surface on it. The window system paints into the pixmap; the
// painted part is copied to the window at the end of each paint, and exposed
// parts are copied again without asking the window system, so nothing
// flickers and uncovering a window costs no repaint.
#pragma once

#include "winsys/x11/x11_xlib.h"
#include <cairo.h>

#include "winsys/boundary/display.h"

namespace winsys {

class X11Surface {
public:
    X11Surface(::Display*, ::Window, Visual*, int depth);
    ~X11Surface();
    X11Surface(X11Surface const&) = delete;
    X11Surface& operator=(X11Surface const&) = delete;

    // Device pixels per logical pixel: the contexts of begin() draw in logical ones.
    void set_scale(double);
    // A new size in device pixels; the pixels that fit stay where they are.
    void resize(int width, int height);
    int width() const { return m_width; }
    int height() const { return m_height; }

    // A fresh context on the back buffer for one paint, and its end.
    cairo_t* begin();
    void end(IRect const& dirty);
    // dirty and r are in device pixels. Puts r (window coordinates) back on the screen from the
    // back buffer. False when nothing has been painted yet, so the window system must paint.
    bool expose(IRect const& r);

private:
    void create(int width, int height);
    void copy_to_window(IRect const&);

    ::Display* m_dpy;
    ::Window m_window;
    Visual* m_visual;
    int m_depth;
    GC m_gc = nullptr;
    Pixmap m_pixmap = None;
    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_cr = nullptr;
    int m_width = 0;
    int m_height = 0;
    double m_scale = 1.0;
    bool m_painted = false;
};

} // namespace winsys
