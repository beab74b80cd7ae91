// Top-level windows. Geometry follows ICCCM 4.1.2.3: with NorthWest gravity
// and a user-specified position, the window manager puts the top-left corner
// of its frame where we put the window, so the outer rectangle lands where
// the window system asked. The frame's size comes from _NET_FRAME_EXTENTS,
// asked for before mapping (_NET_REQUEST_FRAME_EXTENTS) and followed until
// the window is first mapped. Once it is, the window manager owns its place:
// any client can write the property, so a change of it moves and resizes
// nothing, and only sends us to the server for the frame's real geometry.
#include "winsys/x11/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "winsys/text/text_codec.h"
#include "winsys/x11/x11_atoms.h"
#include "winsys/x11/x11_display.h"
#include "winsys/x11/x11_parse.h"
#include "winsys/x11/x11_property.h"

namespace winsys {

namespace {

// How long to wait for the window manager to tell us its frame extents
// before the first mapping. Window managers answer within a round trip; one
// that does not is not waited for again (its answer is followed when it comes).
constexpr std::chrono::milliseconds frame_extents_wait{300};

// A value in a startup notification message, quoted when it has to be.
std::string startup_quote(std::string const& v)
{
    if (v.find_first_of(" \"\\") == std::string::npos)
        return v;
    std::string q = "\"";
    for (char c : v) {
        if (c == '"' || c == '\\')
            q += '\\';
        q += c;
    }
    return q + "\"";
}

} // namespace

X11Window::X11Window(X11Display& display, TopLevelId id, TopLevelSpec const& request)
    : m_display(display), m_dpy(display.dpy()), m_id(id), m_popup(request.popup),
      m_wanted(display.coordinates().screen_to_device(request.outer))
{
    X11WindowManager& wm = display.wm();
    if (!m_popup && wm.running)
        m_extents = wm.last_extents; // the best guess until the window manager answers
    int screen = display.screen();
    Visual* visual = DefaultVisual(m_dpy, screen);
    int depth = DefaultDepth(m_dpy, screen);

    XSetWindowAttributes a{};
    // No background: the server never clears the window, so exposures and
    // resizes show the old pixels until the back buffer is copied in.
    a.background_pixmap = None;
    a.border_pixel = 0;
    a.bit_gravity = NorthWestGravity;
    a.colormap = DefaultColormap(m_dpy, screen);
    a.event_mask = event_mask;
    a.override_redirect = m_popup ? True : False;
    a.save_under = m_popup ? True : False;
    IRect c = content_for(m_wanted);
    m_xid = XCreateWindow(m_dpy, display.root(), m_wanted.left, m_wanted.top,
                          static_cast<unsigned>(c.width()), static_cast<unsigned>(c.height()), 0,
                          depth, InputOutput, visual,
                          CWBackPixmap | CWBorderPixel | CWBitGravity | CWColormap | CWEventMask |
                              CWOverrideRedirect | CWSaveUnder,
                          &a);
    if (!m_xid)
        return;
    m_content = c;
    remember_asked(c);
    m_parent = display.root();
    m_surface = std::make_unique<X11Surface>(m_dpy, m_xid, visual, depth);
    m_surface->set_scale(display.coordinates().scale());
    m_surface->resize(c.width(), c.height());
    set_properties(request);
    if (!m_popup && wm.requests_frame_extents)
        request_frame_extents();
    report();
}

X11Window::~X11Window()
{
    m_surface.reset();
    if (m_xid)
        XDestroyWindow(m_dpy, m_xid);
}

void X11Window::forget_destroyed()
{
    // The back buffer is a pixmap of its own and outlives the window.
    m_surface.reset();
    m_xid = None;
}

IRect X11Window::content_for(IRect outer) const
{
    IRect c{outer.left + m_extents.left, outer.top + m_extents.top, outer.right - m_extents.right,
            outer.bottom - m_extents.bottom};
    // X windows are at least 1 x 1; a frame smaller than its decorations
    // still has a pixel of content.
    c.right = std::max(c.right, c.left + 1);
    c.bottom = std::max(c.bottom, c.top + 1);
    return c;
}

void X11Window::set_properties(TopLevelSpec const& request)
{
    X11Atoms const& at = m_display.atoms();
    set_title(request.title);

    XClassHint class_hint;
    std::string instance = request.app_name.empty() ? "winsys" : request.app_name;
    std::string klass = request.app_class.empty() ? instance : request.app_class;
    class_hint.res_name = instance.data();
    class_hint.res_class = klass.data();
    XSetClassHint(m_dpy, m_xid, &class_hint);

    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        set_string_property(m_dpy, m_xid, XA_WM_CLIENT_MACHINE, host);
    set_cardinals(m_dpy, m_xid, at.NET_WM_PID, {static_cast<long>(getpid())});

    if (m_popup) {
        set_atoms(m_dpy, m_xid, at.NET_WM_WINDOW_TYPE, {at.NET_WM_WINDOW_TYPE_POPUP_MENU});
        if (X11Window* owner = m_display.window(request.owner))
            XSetTransientForHint(m_dpy, m_xid, owner->xid());
        return;
    }
    set_atoms(m_dpy, m_xid, at.WM_PROTOCOLS, {at.WM_DELETE_WINDOW, at.NET_WM_PING});
    set_atoms(m_dpy, m_xid, at.NET_WM_WINDOW_TYPE, {at.NET_WM_WINDOW_TYPE_NORMAL});
    set_wm_hints(false);
    set_normal_hints();
    if (!m_display.startup_id().empty())
        set_utf8_property(m_dpy, m_xid, at.NET_STARTUP_ID, at.UTF8_STRING, m_display.startup_id());
}

void X11Window::set_title(std::string_view utf8)
{
    X11Atoms const& at = m_display.atoms();
    set_utf8_property(m_dpy, m_xid, at.NET_WM_NAME, at.UTF8_STRING, utf8);
    if (!m_popup)
        set_utf8_property(m_dpy, m_xid, at.NET_WM_ICON_NAME, at.UTF8_STRING, utf8);

    // The ICCCM names are STRING (Latin-1) when the title fits, else
    // COMPOUND_TEXT, for window managers and tools that predate UTF-8.
    XTextProperty tp{};
    std::optional<std::string> latin1 = latin1_exact(utf8);
    bool converted = false;
    if (!latin1) {
        std::string copy(utf8);
        char* list[] = {copy.data()};
        converted = Xutf8TextListToTextProperty(m_dpy, list, 1, XStdICCTextStyle, &tp) >= Success;
        if (!converted)
            latin1 = latin1_lossy(utf8);
    }
    if (latin1) {
        tp.value = reinterpret_cast<unsigned char*>(latin1->data());
        tp.encoding = XA_STRING;
        tp.format = 8;
        tp.nitems = latin1->size();
    }
    XSetWMName(m_dpy, m_xid, &tp);
    if (!m_popup)
        XSetWMIconName(m_dpy, m_xid, &tp);
    if (converted && tp.value)
        XFree(tp.value);
}

void X11Window::set_wm_hints(bool iconic)
{
    XWMHints* hints = XAllocWMHints();
    if (!hints)
        return;
    hints->flags = InputHint | StateHint;
    // The passive input model of ICCCM 4.1.7: the window manager gives us the
    // focus with XSetInputFocus; we never take it ourselves.
    hints->input = m_popup ? False : True;
    hints->initial_state = iconic ? IconicState : NormalState;
    XSetWMHints(m_dpy, m_xid, hints);
    XFree(hints);
}

void X11Window::set_normal_hints()
{
    XSizeHints* hints = XAllocSizeHints();
    if (!hints)
        return;
    IRect c = content_for(m_wanted);
    hints->flags = USPosition | PPosition | USSize | PSize | PWinGravity;
    hints->x = m_wanted.left;
    hints->y = m_wanted.top;
    hints->width = c.width();
    hints->height = c.height();
    hints->win_gravity = NorthWestGravity;
    XSetWMNormalHints(m_dpy, m_xid, hints);
    XFree(hints);
}

void X11Window::request_frame_extents()
{
    X11Atoms const& at = m_display.atoms();
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = m_xid;
    e.xclient.message_type = at.NET_REQUEST_FRAME_EXTENTS;
    e.xclient.format = 32;
    XSendEvent(m_dpy, m_display.root(), False, SubstructureNotifyMask | SubstructureRedirectMask,
               &e);
    ::Window xid = m_xid;
    Atom extents = at.NET_FRAME_EXTENTS;
    XEvent got;
    bool answered = m_display.wait_for_event(
        [xid, extents](XEvent const& ev) {
            return ev.type == PropertyNotify && ev.xproperty.window == xid &&
                   ev.xproperty.atom == extents;
        },
        frame_extents_wait, got);
    if (!answered)
        m_display.wm().requests_frame_extents = false;
    if (read_frame_extents())
        apply_geometry();
}

bool X11Window::read_frame_extents()
{
    // The window manager's word on its frame (EWMH), but any client can
    // write it: believed only while a window manager runs, only to place
    // the window, and clamped.
    if (!m_display.window_manager_alive())
        return false;
    std::optional<Insets> read = frame_extents_of(
        X11Property::read(m_dpy, m_xid, m_display.atoms().NET_FRAME_EXTENTS, 16),
        DisplayWidth(m_dpy, m_display.screen()), DisplayHeight(m_dpy, m_display.screen()));
    if (!read)
        return false;
    Insets e = *read;
    if (e == m_extents)
        return false;
    m_extents = e;
    m_display.wm().last_extents = e;
    return true;
}

bool X11Window::read_frame_from_server()
{
    // The frame is the ancestor of our window that is a child of the root;
    // how far it reaches past our window on each side is its size. Without
    // one, nothing frames the window. Withdrawn, it is back on the root for
    // now, and keeps the frame it had for our own moves until it is shown
    // again.
    if (withdrawn())
        return false;
    ::Window root = m_display.root();
    ::Window frame = m_xid;
    for (;;) {
        ::Window root_of, parent = None, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_dpy, frame, &root_of, &parent, &children, &count))
            return false; // destroyed meanwhile: its DestroyNotify is on its way
        if (children)
            XFree(children);
        if (parent == root || parent == None)
            break;
        frame = parent;
    }
    ::Window root_of, child;
    int fx = 0, fy = 0, x = 0, y = 0;
    unsigned fw = 0, fh = 0, fb = 0, w = 0, h = 0, b = 0, depth = 0;
    if (!XGetGeometry(m_dpy, frame, &root_of, &fx, &fy, &fw, &fh, &fb, &depth))
        return false;
    Insets e{};
    if (frame != m_xid) {
        // The frame may be gone between two requests, and then says nothing.
        if (!XGetGeometry(m_dpy, m_xid, &root_of, &x, &y, &w, &h, &b, &depth) ||
            !XTranslateCoordinates(m_dpy, m_xid, frame, 0, 0, &x, &y, &child))
            return false;
        int outer_w = static_cast<int>(fw + 2 * fb);
        int outer_h = static_cast<int>(fh + 2 * fb);
        e.left = std::max(static_cast<int>(fb) + x, 0);
        e.top = std::max(static_cast<int>(fb) + y, 0);
        e.right = std::max(outer_w - e.left - static_cast<int>(w), 0);
        e.bottom = std::max(outer_h - e.top - static_cast<int>(h), 0);
        // Between the window manager's resizing of its frame and of our
        // window the two disagree for a moment, and another client may have
        // written anything: the frame is taken only when the server's
        // geometry and the manager's word agree (or the manager says none).
        std::optional<Insets> said = frame_extents_of(
            X11Property::read(m_dpy, m_xid, m_display.atoms().NET_FRAME_EXTENTS, 16),
            DisplayWidth(m_dpy, m_display.screen()), DisplayHeight(m_dpy, m_display.screen()));
        if (said && *said != e)
            return false;
        m_display.wm().last_extents = e;
    }
    m_extents = e;
    // The size is the last ConfigureNotify's, which the surface has too.
    int left = fx + e.left;
    int top = fy + e.top;
    m_content = {left, top, left + m_content.width(), top + m_content.height()};
    report();
    if (m_placing) {
        m_placing = false;
        finish_placement();
    }
    return true;
}

void X11Window::finish_placement()
{
    // The window was sized from the frame extents known before it was
    // mapped: another client's, or the window manager's first estimate,
    // may differ from the frame it made. Once the server shows that frame,
    // the outer size asked for is asked once more with it; the place is the
    // window manager's, and nothing after this moves or resizes the window.
    if (!m_geometry_ours || m_maximized || m_iconic)
        return;
    IRect c = content_for(m_wanted);
    if (c.width() == m_content.width() && c.height() == m_content.height())
        return;
    remember_asked(c);
    XResizeWindow(m_dpy, m_xid, static_cast<unsigned>(c.width()),
                  static_cast<unsigned>(c.height()));
}

void X11Window::remember_asked(IRect const& c)
{
    Size size{c.width(), c.height()};
    if (!m_asked_sizes.empty() && m_asked_sizes.back() == size)
        return;
    std::erase(m_asked_sizes, size);
    m_asked_sizes.push_back(size);
    m_asked_again = false;
    if (m_asked_sizes.size() > 4)
        m_asked_sizes.erase(m_asked_sizes.begin());
}

void X11Window::apply_geometry()
{
    IRect c = content_for(m_wanted);
    remember_asked(c);
    XMoveResizeWindow(m_dpy, m_xid, m_wanted.left, m_wanted.top, static_cast<unsigned>(c.width()),
                      static_cast<unsigned>(c.height()));
    if (!m_viewable) {
        // Until the window manager has it, the hints say where it goes.
        set_normal_hints();
        m_content = c;
        m_surface->resize(c.width(), c.height());
    }
}

void X11Window::set_geometry(IRect outer)
{
    if (outer.width() < 1)
        outer.right = outer.left + 1;
    if (outer.height() < 1)
        outer.bottom = outer.top + 1;
    m_wanted = m_display.coordinates().screen_to_device(outer);
    m_geometry_ours = true;
    apply_geometry();
    report(true);
}

bool X11Window::withdrawn() const
{
    return m_shown_once && !m_mapped;
}

void X11Window::report(bool ours)
{
    // Once we have withdrawn it, the window manager undoes its frame: it
    // moves the window back, drops the frame extents and the state (ICCCM
    // 4.1.4, EWMH _NET_WM_STATE). None of that is where the window is when
    // shown again, so only our own moves are reported until then.
    if (withdrawn() && !ours)
        return;
    X11Coordinates const& at = m_display.coordinates();
    IRect outer = at.screen_to_logical(
        {m_content.left - m_extents.left, m_content.top - m_extents.top,
         m_content.right + m_extents.right, m_content.bottom + m_extents.bottom});
    IRect content = at.screen_to_logical(m_content);
    WindowState state = withdrawn()   ? m_reported_state
                        : m_iconic    ? WindowState::minimized
                        : m_maximized ? WindowState::maximized
                                      : WindowState::normal;
    m_reported_outer = outer;
    m_reported_content = content;
    m_reported_state = state;
    m_reported_scale = at.scale();
    m_display.push(DisplayEvent::configure(m_id, outer, content, state, at.scale()));
}

void X11Window::rescale()
{
    // The same logical rectangle in the new device pixels, asked for at
    // once and taken as granted until the server says otherwise; a
    // maximised window keeps filling the work area.
    m_surface->set_scale(m_display.coordinates().scale());
    if (!m_maximized) {
        m_wanted = m_display.coordinates().screen_to_device(m_reported_outer);
        m_geometry_ours = true;
        apply_geometry();
        m_content = content_for(m_wanted);
        m_surface->resize(m_content.width(), m_content.height());
    }
    report(true);
}

void X11Window::report_again()
{
    // The origin moved: the same place on the root is elsewhere on the screen.
    report(true);
}

void X11Window::on_configure(XConfigureEvent const& ev)
{
    if (ev.window != m_xid)
        return;
    if (ev.send_event) {
        on_moved_in_frame();
        return;
    }
    int x = ev.x + ev.border_width;
    int y = ev.y + ev.border_width;
    if (m_parent != m_display.root()) {
        // A real event inside the frame gives the position in the frame.
        ::Window child;
        if (!XTranslateCoordinates(m_dpy, m_xid, m_display.root(), 0, 0, &x, &y, &child)) {
            x = m_content.left;
            y = m_content.top;
        }
    }
    IRect c{x, y, x + ev.width, y + ev.height};
    // A size we asked for is ours even when it is not the latest: a window
    // manager may apply an older request after a newer one (say one made
    // with frame extents that were wrong), and is then asked again, once.
    // Any other size is the user's or the window manager's choice.
    auto asked = std::find(m_asked_sizes.begin(), m_asked_sizes.end(), Size{c.width(), c.height()});
    bool stale = false;
    if (asked == m_asked_sizes.end()) {
        m_geometry_ours = false;
    } else if (asked + 1 != m_asked_sizes.end() && m_geometry_ours && !m_maximized &&
               !m_asked_again) {
        m_asked_again = true;
        stale = true;
    }
    m_content = c;
    m_surface->resize(c.width(), c.height());
    report();
    if (stale)
        apply_geometry();
}

void X11Window::on_moved_in_frame()
{
    // ICCCM 4.1.5: a window manager that moves its frame without resizing
    // us says so with a synthetic ConfigureNotify in root coordinates. Any
    // client can send one, claiming any size: the size stays what the
    // server last said, and the position is the server's answer. Without a
    // frame, real events already say everything.
    if (m_parent == m_display.root())
        return;
    int x = 0, y = 0;
    ::Window child;
    if (!XTranslateCoordinates(m_dpy, m_xid, m_display.root(), 0, 0, &x, &y, &child))
        return;
    m_content = {x, y, x + m_content.width(), y + m_content.height()};
    report();
}

void X11Window::on_reparent(XReparentEvent const& ev)
{
    if (ev.window != m_xid)
        return;
    m_parent = ev.parent;
    if (m_parent == m_display.root() && m_mapped) {
        // Let go while shown: the window manager quit, and took its frame.
        m_extents = {};
        m_content = {ev.x, ev.y, ev.x + m_content.width(), ev.y + m_content.height()};
        report();
    } else if (m_placed) {
        read_frame_from_server();
    }
}

void X11Window::on_map(bool mapped)
{
    m_viewable = mapped;
    if (mapped) {
        // The first mapping ends the placement once the frame is known.
        if (!m_placed)
            m_placing = true;
        m_placed = true;
        read_frame_from_server();
    }
    // The window manager may write WM_STATE before or after it unmaps or
    // maps us. Unmapped after it said Iconic: iconic now. Mapped while
    // iconic: look again, since our window may be mapped in a hidden frame.
    if (!mapped && !m_iconic && m_wm_says_iconic) {
        m_iconic = true;
        report();
    } else if (mapped && m_iconic) {
        read_wm_state();
    }
}

void X11Window::on_property(XPropertyEvent const& ev)
{
    X11Atoms const& at = m_display.atoms();
    if (ev.atom == at.NET_FRAME_EXTENTS) {
        // Withdrawn, the window has no frame; what it gets back comes with the next mapping.
        if (withdrawn())
            return;
        // Placed, the frame is the window manager's to move and size: a new
        // value (junk from another client, a new theme, the manager's echo
        // of our own move) only says that it may have changed.
        if (m_placed) {
            read_frame_from_server();
            return;
        }
        if (!read_frame_extents())
            return;
        if (m_geometry_ours && !m_maximized)
            apply_geometry();
        report();
    } else if (ev.atom == at.WM_STATE) {
        read_wm_state();
    } else if (ev.atom == at.NET_WM_STATE) {
        read_net_wm_state();
    }
}

void X11Window::read_wm_state()
{
    // WM_STATE is the window manager's (ICCCM 4.1.3.1), but any client can
    // write it. Iconic is believed only of a window that the server does
    // not show (ICCCM 4.1.4: an iconic window is not viewable); a window on
    // the screen is drawn, whatever the property says.
    X11Atoms const& at = m_display.atoms();
    m_wm_says_iconic =
        wm_state_says_iconic(X11Property::read(m_dpy, m_xid, at.WM_STATE, 8), at.WM_STATE);
    m_iconic = m_wm_says_iconic && !viewable_now();
    report();
}

bool X11Window::viewable_now() const
{
    XWindowAttributes a;
    return XGetWindowAttributes(m_dpy, m_xid, &a) && a.map_state == IsViewable;
}

void X11Window::read_net_wm_state()
{
    X11Atoms const& at = m_display.atoms();
    m_maximized =
        net_wm_state_maximized(X11Property::read(m_dpy, m_xid, at.NET_WM_STATE, 128),
                               at.NET_WM_STATE_MAXIMIZED_VERT, at.NET_WM_STATE_MAXIMIZED_HORZ);
    if (m_maximized)
        m_geometry_ours = false;
    // Whoever maximised it, an iconified window keeps that for its return.
    if (!withdrawn())
        m_restore_maximized = m_maximized;
    report();
}

void X11Window::on_focus(bool in)
{
    if (in == m_focused)
        return;
    m_focused = in;
    m_display.push(in ? DisplayEvent::activate(m_id) : DisplayEvent::deactivate(m_id));
}

void X11Window::set_cursor(Cursor cursor)
{
    if (cursor == m_cursor)
        return;
    m_cursor = cursor;
    XDefineCursor(m_dpy, m_xid, cursor);
}

void X11Window::set_state(WindowState state)
{
    if (m_popup)
        return;
    m_asked = state;
    if (state != WindowState::minimized)
        m_restore_maximized = state == WindowState::maximized;
    if (!m_mapped)
        return; // map_from_withdrawn hands it over
    // Each request is harmless when the window is already in that state, so
    // they are sent as asked, not after what the window manager last said:
    // that may lag behind the request before.
    X11Atoms const& at = m_display.atoms();
    if (state == WindowState::minimized) {
        // XIconifyWindow, without its round trip to intern WM_CHANGE_STATE.
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = m_xid;
        e.xclient.message_type = at.WM_CHANGE_STATE;
        e.xclient.format = 32;
        e.xclient.data.l[0] = IconicState;
        XSendEvent(m_dpy, m_display.root(), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
        return;
    }
    // The size first, then back from iconified, so that it comes back in its
    // new state. Mapping an iconic window asks for it back (ICCCM 4.1.4), but
    // openbox then also focuses it; taking _NET_WM_STATE_HIDDEN away brings it
    // back without, and comes first, so that the map then finds it shown and
    // changes nothing. Whether it is activated is set_visible's to say.
    change_net_wm_state(state == WindowState::maximized, at.NET_WM_STATE_MAXIMIZED_VERT,
                        at.NET_WM_STATE_MAXIMIZED_HORZ);
    change_net_wm_state(false, at.NET_WM_STATE_HIDDEN, None);
    XMapWindow(m_dpy, m_xid);
}

void X11Window::set_visible(bool visible, bool activate)
{
    if (m_popup) {
        if (visible)
            XMapRaised(m_dpy, m_xid);
        else
            XUnmapWindow(m_dpy, m_xid);
        m_mapped = visible;
        return;
    }
    if (!visible) {
        if (m_mapped)
            XWithdrawWindow(m_dpy, m_xid, m_display.screen());
        m_mapped = false;
        return;
    }
    if (!m_mapped) {
        map_from_withdrawn(activate);
        return;
    }
    if (activate && !m_focused)
        request_activation();
}

void X11Window::request_activation()
{
    // EWMH _NET_ACTIVE_WINDOW from a normal application, with the time of
    // the input that led to it; the window manager may still decline.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = m_xid;
    e.xclient.message_type = m_display.net_active_window();
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;
    e.xclient.data.l[1] = static_cast<long>(m_display.last_time());
    XSendEvent(m_dpy, m_display.root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &e);
}

void X11Window::map_from_withdrawn(bool activate)
{
    X11Atoms const& at = m_display.atoms();
    // Everything the window manager reads at map time is set before the map.
    // An iconic window keeps its maximised state for when it comes back.
    set_wm_hints(m_asked == WindowState::minimized);
    if (m_asked == WindowState::maximized ||
        (m_asked == WindowState::minimized && m_restore_maximized))
        set_atoms(m_dpy, m_xid, at.NET_WM_STATE,
                  {at.NET_WM_STATE_MAXIMIZED_VERT, at.NET_WM_STATE_MAXIMIZED_HORZ});
    else if (m_shown_once || m_asked == WindowState::normal)
        XDeleteProperty(m_dpy, m_xid, at.NET_WM_STATE);
    if (!activate)
        set_cardinals(m_dpy, m_xid, at.NET_WM_USER_TIME, {0}); // EWMH: do not focus on map
    else if (m_shown_once)
        XDeleteProperty(m_dpy, m_xid, at.NET_WM_USER_TIME);
    XMapWindow(m_dpy, m_xid);
    m_mapped = true;
    if (!m_shown_once) {
        m_shown_once = true;
        send_startup_remove();
    }
}

void X11Window::change_net_wm_state(bool add, Atom first, Atom second)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = m_xid;
    e.xclient.message_type = m_display.atoms().NET_WM_STATE;
    e.xclient.format = 32;
    e.xclient.data.l[0] = add ? 1 : 0; // _NET_WM_STATE_ADD or _REMOVE
    e.xclient.data.l[1] = static_cast<long>(first);
    e.xclient.data.l[2] = static_cast<long>(second);
    e.xclient.data.l[3] = 1; // from a normal application
    XSendEvent(m_dpy, m_display.root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &e);
}

void X11Window::send_startup_remove()
{
    std::string id = m_display.startup_id();
    if (id.empty())
        return;
    // The startup notification protocol: the message in 20-byte pieces, NUL
    // included, the first as _NET_STARTUP_INFO_BEGIN, to the root window.
    std::string message = "remove: ID=" + startup_quote(id);
    message += '\0';
    X11Atoms const& at = m_display.atoms();
    for (size_t at_byte = 0; at_byte < message.size(); at_byte += 20) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = m_xid;
        e.xclient.message_type = at_byte == 0 ? at.NET_STARTUP_INFO_BEGIN : at.NET_STARTUP_INFO;
        e.xclient.format = 8;
        size_t n = std::min<size_t>(20, message.size() - at_byte);
        std::memcpy(e.xclient.data.b, message.data() + at_byte, n);
        XSendEvent(m_dpy, m_display.root(), False, PropertyChangeMask, &e);
    }
    m_display.startup_complete();
}

} // namespace winsys
