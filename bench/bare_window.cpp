// The yardstick for start-up cost: the same window drawn with nothing but
// Xlib, cairo and pango (three framed boxes, a caption, a title), closed by
// the window manager's delete request. No framework, no window system.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <cstring>

// Opens one window, then redraws all of it from scratch on exposure, until a delete request ends
// the loop. The cairo context, the layout and the font are made once before the loop and serve
// every repaint. Nothing is kept of the picture between paints, so an Expose always costs a full
// redraw.
int main()
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "bare_window: cannot open display\n");
        return 1;
    }
    int screen = DefaultScreen(dpy);
    Window win = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 25, 25, 285, 230, 0, 0,
                                     WhitePixel(dpy, screen));
    XStoreName(dpy, win, "Bare");
    XClassHint hint{const_cast<char*>("bare_window"), const_cast<char*>("Bare")};
    XSetClassHint(dpy, win, &hint);
    Atom wm_delete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    // Without this registration the delete request would not arrive as a ClientMessage, and the
    // loop would have no way to end normally.
    XSetWMProtocols(dpy, win, &wm_delete, 1);
    XSelectInput(dpy, win, ExposureMask | StructureNotifyMask);
    XMapWindow(dpy, win);

    cairo_surface_t* surface =
        cairo_xlib_surface_create(dpy, win, DefaultVisual(dpy, screen), 285, 230);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans 9");
    pango_layout_set_font_description(layout, font);

    for (;;) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        // One exposure may come as several events; count tells how many follow, so only the last
        // one draws.
        if (ev.type == Expose && ev.xexpose.count == 0) {
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_set_line_width(cr, 1);
            double const boxes[3][4] = {{25, 25, 225, 30}, {25, 60, 225, 30}, {25, 95, 125, 40}};
            for (auto const& b : boxes) {
                // Half a pixel in, a one-pixel line covers whole pixels: the second box strokes
                // from 25.5 to 249.5 and fills columns 25 to 249.
                cairo_rectangle(cr, b[0] + 0.5, b[1] + 0.5, b[2] - 1, b[3] - 1);
                cairo_stroke(cr);
            }
            pango_layout_set_text(layout, "Copy button", -1);
            cairo_move_to(cr, 55, 108);
            pango_cairo_show_layout(cr, layout);
            cairo_surface_flush(surface);
            XFlush(dpy);
        } else if (ev.type == ClientMessage &&
                   static_cast<Atom>(ev.xclient.data.l[0]) == wm_delete) {
            break;
        }
    }
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    // The surface draws on the window through the display, so it goes before both.
    cairo_surface_destroy(surface);
    XDestroyWindow(dpy, win);
    XCloseDisplay(dpy);
    return 0;
}
