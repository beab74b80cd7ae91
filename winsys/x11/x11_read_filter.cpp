// Events are judged as Xlib reads them off the connection, before they are
// queued (XESetWireToEvent, the hook Xlib keeps for extensions that compress
// events): a synthetic claim that is never believed is dropped there, and
// the exposures of our windows are merged there into one rectangle each. A
// flood of either from another client then costs no memory however fast it
// comes, and what was typed behind it is reached once the flood is read.
#include "winsys/x11/x11_xlib.h"

#include <algorithm>

#include "winsys/x11/x11_display.h"
#include "winsys/x11/x11_window.h"

// Last: the wire's event layout and the hook, in a header that also
// defines min and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace winsys {

namespace {

using WireToEvent = Bool (*)(::Display*, XEvent*, xEvent*);

// Xlib's own converters, which ours call first; and the display whose
// events they are, or none while it opens or closes.
WireToEvent g_xlib_wire_to_event[LASTEvent] = {};
X11Display* g_reading = nullptr;

Bool read_event(::Display* dpy, XEvent* event, xEvent* wire)
{
    int type = wire->u.u.type & 0x7F;
    if (!g_xlib_wire_to_event[type](dpy, event, wire))
        return False;
    return !g_reading || g_reading->keep_read_event(*event) ? True : False;
}

IRect united(IRect const& a, IRect const& b)
{
    if (a.width() <= 0 || a.height() <= 0)
        return b;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

} // namespace

void X11Display::install_read_filter()
{
    for (int type = KeyPress; type < LASTEvent; ++type)
        if (type != GenericEvent &&
            (type == Expose || synthetic_trust(type) == SyntheticTrust::never))
            g_xlib_wire_to_event[type] = XESetWireToEvent(m_dpy, type, read_event);
    g_reading = this;
}

void X11Display::remove_read_filter()
{
    g_reading = nullptr;
    for (int type = KeyPress; type < LASTEvent; ++type)
        if (g_xlib_wire_to_event[type]) {
            XESetWireToEvent(m_dpy, type, g_xlib_wire_to_event[type]);
            g_xlib_wire_to_event[type] = nullptr;
        }
}

bool X11Display::keep_read_event(XEvent const& ev)
{
    // This runs inside Xlib, with the connection locked: no requests here.
    if (ev.xany.send_event)
        return synthetic_trust(ev.type) != SyntheticTrust::never;
    if (ev.type != Expose)
        return true;
    X11Window* w = window_of(ev.xexpose.window);
    if (!w)
        return true;
    IRect r{ev.xexpose.x, ev.xexpose.y, ev.xexpose.x + ev.xexpose.width,
            ev.xexpose.y + ev.xexpose.height};
    IRect& gathered = m_exposed[w->id()];
    gathered = united(gathered, r);
    return false;
}

} // namespace winsys
