// The event loop: everything Xlib has queued is turned into DisplayEvents
// before sleeping, and the sleep is the poller's (poller.h), on the X
// connection and whatever else is registered there, until the caller's
// deadline (the next timer) or the poller's own (a clipboard transfer's).
// Nothing else wakes the process. Exposures are gathered as they are read
// (x11_read_filter.cpp) and put back once per batch, and a batch is bounded, so that a flood of
// events (another client's doing) still leaves room for painting.
#include "winsys/x11/x11_xlib.h"
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "winsys/x11/x11_atoms.h"
#include "winsys/x11/x11_clipboard.h"
#include "winsys/x11/x11_display.h"
#include "winsys/x11/x11_keyboard.h"
#include "winsys/x11/x11_settings.h"
#include "winsys/x11/x11_window.h"

namespace winsys {

namespace {

std::uint32_t event_time(XEvent const& ev)
{
    switch (ev.type) {
    case KeyPress:
    case KeyRelease:
        return static_cast<std::uint32_t>(ev.xkey.time);
    case ButtonPress:
    case ButtonRelease:
        return static_cast<std::uint32_t>(ev.xbutton.time);
    case MotionNotify:
        return static_cast<std::uint32_t>(ev.xmotion.time);
    case EnterNotify:
    case LeaveNotify:
        return static_cast<std::uint32_t>(ev.xcrossing.time);
    case PropertyNotify:
        return static_cast<std::uint32_t>(ev.xproperty.time);
    default:
        return 0;
    }
}

// How many events are taken between putting exposures back on the screen,
// and before a wait that must not block lets the window system paint.
constexpr int batch_size = 256;

} // namespace

Display::Wait X11Display::wait_event(DisplayEvent& out, std::optional<TimePoint> deadline)
{
    // What the window system drew since the last wait goes out now, even
    // when events keep coming and the queue never runs dry.
    XFlush(m_dpy);
    int handled = 0;
    for (;;) {
        if (!m_pending.empty()) {
            out = std::move(m_pending.front());
            m_pending.pop_front();
            return Wait::event;
        }
        // What is queued first; XPending, which flushes and reads whatever
        // has arrived, only when the queue is empty.
        if (XEventsQueued(m_dpy, QueuedAlready) > 0 || XPending(m_dpy) > 0) {
            XEvent ev;
            XNextEvent(m_dpy, &ev);
            handle(ev);
            if (++handled % batch_size == 0) {
                put_back_exposures();
                if (m_pending.empty() && deadline && *deadline <= Clock::now())
                    return Wait::timeout;
            }
            continue;
        }
        put_back_exposures();
        if (!m_pending.empty())
            continue;
        TimePoint now = Clock::now();
        // What ran may have read events or pushed some: look again.
        if (m_poller.run_due(now))
            continue;
        // Once the deadline has passed, only what is ready already counts.
        bool due = deadline && *deadline <= now;
        // A standing watch (the session-ending signals) is looked at in the
        // next wait that sleeps: a wait that must not block costs no poll
        // for it, as with nothing watched.
        if (due && !m_poller.awaiting() && !m_poller.has_work())
            return Wait::timeout;

        pollfd connection{ConnectionNumber(m_dpy), POLLIN, 0};
        int timeout = due ? 0 : poll_timeout(earliest(deadline, m_poller.next_deadline()));
        Poller::Result r = m_poller.wait({&connection, 1}, timeout, m_pending);
        if (r.interrupted)
            continue; // EINTR: look again
        if (r.woken && m_pending.empty())
            return Wait::timeout;
        if (connection.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            // Reading makes Xlib notice and call the I/O error handlers.
            XEventsQueued(m_dpy, QueuedAfterReading);
            report_lost_connection(); // a socket Xlib does not see as broken
        }
        if (due && m_pending.empty() && !(connection.revents & POLLIN))
            return Wait::timeout;
    }
}

void X11Display::put_back_exposures()
{
    // Taken out first: a round trip below reads more events, and exposures
    // among them are gathered into m_exposed as they are read.
    std::unordered_map<TopLevelId, IRect> exposed;
    exposed.swap(m_exposed);
    for (auto& [id, r] : exposed) {
        X11Window* w = window(id);
        if (!w || !w->valid() || w->surface().expose(r))
            continue;
        push(DisplayEvent::expose(id, m_coordinates.content_to_logical(r)));
    }
}

bool X11Display::wait_for_event(std::function<bool(XEvent const&)> pred,
                                std::chrono::milliseconds timeout, XEvent& out)
{
    TimePoint until = Clock::now() + timeout;
    auto predicate = [](::Display*, XEvent* ev, XPointer arg) -> Bool {
        return (*reinterpret_cast<std::function<bool(XEvent const&)>*>(arg))(*ev) ? True : False;
    };
    for (;;) {
        // XCheckIfEvent looks at the queue, reads what has arrived and flushes.
        if (XCheckIfEvent(m_dpy, &out, predicate, reinterpret_cast<XPointer>(&pred)))
            return true;
        int ms = poll_timeout(until);
        if (ms == 0)
            return false;
        pollfd p{ConnectionNumber(m_dpy), POLLIN, 0};
        if (poll(&p, 1, ms) > 0)
            XEventsQueued(m_dpy, QueuedAfterReading);
    }
}

void X11Display::handle(XEvent& ev)
{
    if (ev.xany.send_event && !believe_synthetic(ev))
        return;
    if (std::uint32_t t = event_time(ev))
        m_last_time = t;
    // The input method sees everything first: it may take key presses
    // (dead keys, compose, preedit) and its own protocol messages.
    if (m_keyboard->filter(ev) || handle_monitors(ev))
        return;
    X11Window* w = window_of(ev.xany.window);
    switch (ev.type) {
    case KeyPress:
    case KeyRelease:
        if (w)
            m_keyboard->key(ev.xkey, w->id());
        break;
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case EnterNotify:
    case LeaveNotify:
        if (w)
            handle_pointer(ev, w);
        break;
    case FocusIn:
    case FocusOut:
        // Grabs (a window manager's Alt+Tab, a menu) move the keyboard
        // without moving the focus; pointer-root focus is not ours either.
        if (w && ev.xfocus.mode != NotifyGrab && ev.xfocus.mode != NotifyUngrab &&
            ev.xfocus.detail != NotifyPointer && ev.xfocus.detail != NotifyPointerRoot &&
            ev.xfocus.detail != NotifyDetailNone) {
            bool in = ev.type == FocusIn;
            m_keyboard->focus(w->xid(), in);
            w->on_focus(in);
        }
        break;
    // Expose: gathered as it is read (keep_read_event), never queued.
    case ConfigureNotify:
        if (w)
            w->on_configure(ev.xconfigure);
        break;
    case ReparentNotify:
        if (w)
            w->on_reparent(ev.xreparent);
        break;
    case MapNotify:
    case UnmapNotify:
        if (w && ev.xany.window == w->xid())
            w->on_map(ev.type == MapNotify);
        break;
    case PropertyNotify:
        if (w)
            w->on_property(ev.xproperty);
        m_clipboard->handle(ev);
        if (m_settings)
            m_settings->handle(ev);
        break;
    case ClientMessage:
        handle_client_message(ev, w);
        break;
    case SelectionRequest:
    case SelectionNotify:
    case SelectionClear:
        m_clipboard->handle(ev);
        break;
    case DestroyNotify:
        if (w && ev.xdestroywindow.window == w->xid())
            top_level_destroyed(*w);
        m_clipboard->handle(ev);
        if (m_settings)
            m_settings->handle(ev);
        break;
    case MappingNotify:
        m_keyboard->mapping_changed(ev.xmapping);
        break;
    default:
        break;
    }
}

void X11Display::handle_client_message(XEvent& ev, X11Window* w)
{
    X11Atoms const& at = *m_atoms;
    XClientMessageEvent& cm = ev.xclient;
    if (cm.message_type == at.MANAGER) {
        if (m_settings)
            m_settings->handle(ev);
        return;
    }
    if (!w || cm.message_type != at.WM_PROTOCOLS || cm.format != 32)
        return;
    auto protocol = static_cast<Atom>(cm.data.l[0]);
    if (protocol == at.WM_DELETE_WINDOW) {
        auto time = static_cast<std::uint32_t>(cm.data.l[1]);
        if (time)
            m_last_time = time;
        push(DisplayEvent::close_request(w->id(), time));
    } else if (protocol == at.NET_WM_PING) {
        // EWMH: the same message back to the root window says we are alive.
        XEvent reply = ev;
        reply.xclient.window = m_root;
        XSendEvent(m_dpy, m_root, False, SubstructureNotifyMask | SubstructureRedirectMask, &reply);
    }
}

void X11Display::handle_pointer(XEvent& ev, X11Window* w)
{
    // Pointer positions are in the window's device pixels.
    auto logical_x = [this](int x) { return m_coordinates.content_point_to_logical(x); };
    auto logical_y = logical_x;
    switch (ev.type) {
    case ButtonPress:
    case ButtonRelease: {
        XButtonEvent const& b = ev.xbutton;
        auto time = static_cast<std::uint32_t>(b.time);
        unsigned mods = m_keyboard->modifiers(b.state);
        if (b.button >= 1 && b.button <= 3) {
            EventKind kind = ev.type == ButtonPress ? EventKind::mouse_down : EventKind::mouse_up;
            push(DisplayEvent::mouse(kind, w->id(), logical_x(b.x), logical_y(b.y),
                                     static_cast<int>(b.button), mods, time));
        } else if ((b.button == 4 || b.button == 5) && ev.type == ButtonPress) {
            // The core protocol's wheel: a press of button 4 (away from the
            // user) or 5 (towards) for each notch; the release says nothing.
            int delta = b.button == 4 ? wheel_notch : -wheel_notch;
            push(DisplayEvent::wheel(w->id(), logical_x(b.x), logical_y(b.y), delta, mods, time));
        }
        // Horizontal wheel and extra buttons: nothing uses them.
        break;
    }
    case MotionNotify: {
        // Only the latest position matters when several have queued up.
        XEvent next;
        while (XEventsQueued(m_dpy, QueuedAlready) > 0) {
            XPeekEvent(m_dpy, &next);
            if (next.type != MotionNotify || next.xmotion.window != ev.xmotion.window)
                break;
            XNextEvent(m_dpy, &ev);
        }
        XMotionEvent const& m = ev.xmotion;
        m_last_time = static_cast<std::uint32_t>(m.time);
        push(DisplayEvent::mouse(EventKind::mouse_move, w->id(), logical_x(m.x), logical_y(m.y), 0,
                                 m_keyboard->modifiers(m.state), m_last_time));
        break;
    }
    case EnterNotify:
    case LeaveNotify: {
        XCrossingEvent const& c = ev.xcrossing;
        // Entering counts as a move, so the cursor is right at once.
        if (ev.type == LeaveNotify && c.mode != NotifyNormal)
            return;
        EventKind kind = ev.type == EnterNotify ? EventKind::mouse_move : EventKind::mouse_leave;
        push(DisplayEvent::mouse(kind, w->id(), logical_x(c.x), logical_y(c.y), 0,
                                 m_keyboard->modifiers(c.state),
                                 static_cast<std::uint32_t>(c.time)));
        break;
    }
    default:
        break;
    }
}

} // namespace winsys
