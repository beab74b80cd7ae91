// The floor our own stack is held to: the copy window on Xlib, cairo and
// pango used the way our X11 display uses them (a back-buffer pixmap drawn
// with cairo, text laid out by pango in the system font with the same fixed
// font options, one copy to the window per paint), with nothing else: no framework, no window
// system, no input method. A yardstick, not a product.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <string>

namespace {

// Keeps the copy window's picture in a pixmap and changes only the box that an input event
// touches. The loop in main turns events into two strings, the typed text and the copied one, and
// passes them to paint, which redraws through draw_box and copies the result to the window. Once
// the first exposure has filled the pixmap, later exposures are answered by a plain copy from it,
// with no drawing.
struct Box {
    int x, y, w, h;
    // The right and bottom edges are outside: the button at x 25, width 125, holds 25 to 149.
    bool holds(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

constexpr Box edit{25, 25, 225, 30};
constexpr Box label{25, 60, 225, 30};
constexpr Box button{25, 95, 125, 40};
constexpr int width = 285, height = 230;

struct Canvas {
    Display* dpy;
    Window win;
    Pixmap buffer;
    GC gc;
    // Draws into buffer, not into win; the window changes only through XCopyArea.
    cairo_surface_t* surface;
    PangoContext* text;
};

// The caller owns the returned context and must unref it.
PangoContext* text_context()
{
    PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    // Fixes the scale whatever the screen reports: 9 points at 96 dpi are 12 pixels.
    pango_cairo_context_set_resolution(context, 96.0);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    PangoFontDescription* font = pango_font_description_from_string("Sans 9");
    pango_context_set_font_description(context, font);
    pango_font_description_free(font);
    return context;
}

void draw_box(cairo_t* cr, PangoContext* text_context, Box const& b, std::string const& text,
              bool centred)
{
    // The white fill wipes the box's earlier text, which lets paint redraw one box without
    // clearing the rest.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, b.x, b.y, b.w, b.h);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, b.x + 0.5, b.y + 0.5, b.w - 1, b.h - 1);
    cairo_stroke(cr);
    if (text.empty())
        return;
    PangoLayout* layout = pango_layout_new(text_context);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    int tw, th;
    pango_layout_get_pixel_size(layout, &tw, &th);
    // A text of 75 by 15 pixels centred in the button starts at x = 25 + 50 / 2 = 50 and y = 95 +
    // 25 / 2 = 107, as the integer division drops the half.
    cairo_move_to(cr, centred ? b.x + (b.w - tw) / 2 : b.x + 3, b.y + (b.h - th) / 2);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

// Paints the boxes given (all of them with the background when whole) into
// the back buffer, then copies the painted part to the window.
void paint(Canvas& c, std::string const& text, std::string const& copied, bool whole,
           Box const* only)
{
    cairo_t* cr = cairo_create(c.surface);
    if (whole) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
    }
    // The box is recognised by address, so callers must pass &edit or &label themselves, not an
    // equal copy. When whole is false, only must not be null, as it is dereferenced below for the
    // area to copy.
    if (whole || only == &edit)
        draw_box(cr, c.text, edit, text, false);
    if (whole || only == &label)
        draw_box(cr, c.text, label, copied, false);
    if (whole)
        draw_box(cr, c.text, button, "Copy button", true);
    cairo_destroy(cr);
    // Cairo's pending drawing must reach the pixmap before Xlib copies from it.
    cairo_surface_flush(c.surface);
    Box r = whole ? Box{0, 0, width, height} : *only;
    XCopyArea(c.dpy, c.buffer, c.win, c.gc, r.x, r.y, static_cast<unsigned>(r.w),
              static_cast<unsigned>(r.h), r.x, r.y);
}

} // namespace

int main()
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "xlib_cairo_pango: cannot open display\n");
        return 1;
    }
    int screen = DefaultScreen(dpy);
    Canvas c{dpy, 0, 0, nullptr, nullptr, nullptr};
    c.win = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 25, 25, width, height, 0,
                                BlackPixel(dpy, screen), WhitePixel(dpy, screen));
    XStoreName(dpy, c.win, "Velmora");
    Atom wm_delete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(dpy, c.win, &wm_delete, 1);
    XSelectInput(dpy, c.win, ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask);
    XMapWindow(dpy, c.win);

    XGCValues values{};
    // Otherwise each XCopyArea would send back a GraphicsExpose or NoExpose event, waking the loop
    // after every paint.
    values.graphics_exposures = False;
    c.gc = XCreateGC(dpy, c.win, GCGraphicsExposures, &values);
    // XCopyArea needs equal depths; the window inherits the root's, which is the screen's default
    // depth.
    c.buffer =
        XCreatePixmap(dpy, c.win, width, height, static_cast<unsigned>(DefaultDepth(dpy, screen)));
    c.surface = cairo_xlib_surface_create(dpy, c.buffer, DefaultVisual(dpy, screen), width, height);
    c.text = text_context();

    std::string text, copied;
    bool pressed = false, painted = false;
    for (;;) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == Expose && ev.xexpose.count == 0) {
            // A new pixmap's contents are undefined, so the first exposure draws everything. This
            // also covers a key handled before it, which paints only the edit box into the buffer.
            if (!painted)
                paint(c, text, copied, true, nullptr);
            else
                XCopyArea(dpy, c.buffer, c.win, c.gc, 0, 0, width, height, 0, 0);
            painted = true;
        } else if (ev.type == KeyPress) {
            char buffer[8];
            KeySym sym;
            int n = XLookupString(&ev.xkey, buffer, sizeof buffer, &sym, nullptr);
            if (sym == XK_BackSpace) {
                // Removes one whole UTF-8 character: for C3 A9 the loop drops the continuation
                // byte A9, and the next step drops the lead byte C3. Empty text stays empty.
                while (!text.empty() && (text.back() & 0xC0) == 0x80)
                    text.pop_back();
                if (!text.empty())
                    text.pop_back();
            } else if (n == 1 && static_cast<unsigned char>(buffer[0]) >= 0x20) {
                auto c = static_cast<unsigned char>(buffer[0]);
                if (c < 0x80) {
                    text += static_cast<char>(c);
                } else {
                    // Latin-1 above 0x7F becomes two UTF-8 bytes, as pango expects: E9 gives C0 |
                    // 3 = C3 and 80 | 29 = A9.
                    text += static_cast<char>(0xC0 | (c >> 6));
                    text += static_cast<char>(0x80 | (c & 0x3F));
                }
            } else {
                continue;
            }
            paint(c, text, copied, false, &edit);
        } else if (ev.type == ButtonPress && ev.xbutton.button == Button1) {
            pressed = button.holds(ev.xbutton.x, ev.xbutton.y);
        } else if (ev.type == ButtonRelease && ev.xbutton.button == Button1) {
            // A click counts only if both press and release fall on the button; sliding off before
            // letting go cancels it.
            if (pressed && button.holds(ev.xbutton.x, ev.xbutton.y)) {
                copied = text;
                paint(c, text, copied, false, &label);
            }
            pressed = false;
        } else if (ev.type == ClientMessage &&
                   static_cast<Atom>(ev.xclient.data.l[0]) == wm_delete) {
            break;
        }
    }
    g_object_unref(c.text);
    // The surface refers to the pixmap, so it is destroyed first; the display closes last because
    // the calls before it still use it.
    cairo_surface_destroy(c.surface);
    XFreePixmap(dpy, c.buffer);
    XFreeGC(dpy, c.gc);
    XDestroyWindow(dpy, c.win);
    XCloseDisplay(dpy);
    return 0;
}
