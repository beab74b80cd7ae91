// Events another client sent us (send_event set) say whatever that client
// likes. The server itself tells us of every change to our windows'
// structure, exposure, properties and focus, so such claims are dropped or
// checked with the server; keys are taken only when every field could have
// come from a keyboard. What the protocols need sent stays: client messages,
// selection answers and requests, and ConfigureNotify (ICCCM 4.1.5).
#include "winsys/x11/x11_xlib.h"

#include "winsys/x11/x11_display.h"
#include "winsys/x11/x11_window.h"

namespace winsys {

namespace {

// Modifier, button and keyboard group bits: nothing a device sets lies above.
constexpr unsigned device_state_bits = 0x7FFF;

} // namespace

X11Display::SyntheticTrust X11Display::synthetic_trust(int type)
{
    switch (type) {
    case KeyPress:
    case KeyRelease:
    case FocusIn:
    case FocusOut:
        return SyntheticTrust::checked;
    case ClientMessage:
    case SelectionNotify:
    case SelectionRequest:
    case SelectionClear:  // the clipboard asks the server who owns it
    case ConfigureNotify: // position only, from the server (X11Window::on_configure)
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case EnterNotify:
    case LeaveNotify:
        return SyntheticTrust::always;
    default:
        // Expose, Map, Unmap, Reparent, Destroy, Property and Mapping
        // notifications: the server sends every real one.
        return SyntheticTrust::never;
    }
}

bool X11Display::believe_synthetic(XEvent const& ev) const
{
    switch (ev.type) {
    case KeyPress:
    case KeyRelease: {
        // A key no keyboard has (0 is what an input method's commits carry)
        // would reach the input method's lookup as if it were one of those.
        XKeyEvent const& k = ev.xkey;
        int min = 0, max = 0;
        XDisplayKeycodes(m_dpy, &min, &max);
        return static_cast<int>(k.keycode) >= min && static_cast<int>(k.keycode) <= max &&
               k.root == m_root && k.same_screen && (k.state & ~device_state_bits) == 0;
    }
    case FocusIn:
    case FocusOut: {
        // Believed only when the server agrees where the focus is.
        X11Window* w = window_of(ev.xfocus.window);
        if (!w)
            return false;
        ::Window focus = None;
        int revert = 0;
        XGetInputFocus(m_dpy, &focus, &revert);
        return (focus == w->xid()) == (ev.type == FocusIn);
    }
    default:
        return synthetic_trust(ev.type) == SyntheticTrust::always;
    }
}

} // namespace winsys
