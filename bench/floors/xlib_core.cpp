// The floor of floors: the copy window on nothing but Xlib and core drawing
// (server-side rectangles and the server's default font). It keeps the
// edit box's text, takes Latin-1 keys and BackSpace, copies on a click of
// the button and ends with 0 on WM_DELETE_WINDOW. A yardstick, not a product.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstring>

namespace {

struct Box {
    int x, y, w, h;
    bool holds(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

constexpr Box edit{25, 25, 225, 30};
constexpr Box label{25, 60, 225, 30};
constexpr Box button{25, 95, 125, 40};

void draw_box(Display* dpy, Window win, GC gc, Box const& b, char const* text, int text_x)
{
    XClearArea(dpy, win, b.x, b.y, b.w, b.h, False);
    XDrawRectangle(dpy, win, gc, b.x, b.y, b.w - 1, b.h - 1);
    XDrawString(dpy, win, gc, text_x, b.y + b.h / 2 + 4, text, static_cast<int>(std::strlen(text)));
}

} // namespace

int main()
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "xlib_core: cannot open display\n");
        return 1;
    }
    int screen = DefaultScreen(dpy);
    Window win = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 25, 25, 285, 230, 0,
                                     BlackPixel(dpy, screen), WhitePixel(dpy, screen));
    XStoreName(dpy, win, "Velmora");
    Atom wm_delete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(dpy, win, &wm_delete, 1);
    XSelectInput(dpy, win, ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask);
    GC gc = XCreateGC(dpy, win, 0, nullptr);
    XSetForeground(dpy, gc, BlackPixel(dpy, screen));
    XMapWindow(dpy, win);

    // No C++ library: linked in, loading it would cost more than all the rest.
    char text[256] = "", copied[256] = "";
    size_t length = 0;
    bool pressed = false;
    for (;;) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == Expose && ev.xexpose.count == 0) {
            draw_box(dpy, win, gc, edit, text, edit.x + 3);
            draw_box(dpy, win, gc, label, copied, label.x + 3);
            draw_box(dpy, win, gc, button, "Copy button", button.x + 30);
        } else if (ev.type == KeyPress) {
            char buffer[8];
            KeySym sym;
            int n = XLookupString(&ev.xkey, buffer, sizeof buffer, &sym, nullptr);
            if (sym == XK_BackSpace) {
                if (length > 0)
                    text[--length] = 0;
            } else if (n == 1 && static_cast<unsigned char>(buffer[0]) >= 0x20 &&
                       length + 1 < sizeof text) {
                text[length++] = buffer[0];
                text[length] = 0;
            } else {
                continue;
            }
            draw_box(dpy, win, gc, edit, text, edit.x + 3);
        } else if (ev.type == ButtonPress && ev.xbutton.button == Button1) {
            pressed = button.holds(ev.xbutton.x, ev.xbutton.y);
        } else if (ev.type == ButtonRelease && ev.xbutton.button == Button1) {
            if (pressed && button.holds(ev.xbutton.x, ev.xbutton.y)) {
                std::memcpy(copied, text, sizeof copied);
                draw_box(dpy, win, gc, label, copied, label.x + 3);
            }
            pressed = false;
        } else if (ev.type == ClientMessage &&
                   static_cast<Atom>(ev.xclient.data.l[0]) == wm_delete) {
            break;
        }
    }
    XFreeGC(dpy, gc);
    XDestroyWindow(dpy, win);
    XCloseDisplay(dpy);
    return 0;
}
