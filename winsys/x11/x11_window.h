// One top-level as the desktop sees it: an X window with the ICCCM and EWMH
// properties of a normal application window (or an override-redirect popup),
// its show state, and its geometry. The window system thinks in outer
// rectangles, decorations included; X windows are sized without them, so
// this class keeps the size of the window manager's frame and converts both
// ways: its _NET_FRAME_EXTENTS to place the window the first time, the
// server's geometry of the frame from then on.
// It keeps every rectangle in the server's device pixels, and reports them
// in logical ones (X11Coordinates).
#pragma once

#include "winsys/x11/x11_xlib.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "winsys/boundary/display.h"
#include "winsys/x11/x11_surface.h"

namespace winsys {

class X11Display;

class X11Window {
public:
    // Where the X window is on the screen, in the root's pixels, as last heard.
    IRect content_on_screen() const { return m_content; }
    // What a top-level hears from the server; an input method may add to it.
    static constexpr long event_mask = ExposureMask | StructureNotifyMask | PropertyChangeMask |
                                       FocusChangeMask | KeyPressMask | KeyReleaseMask |
                                       ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                       EnterWindowMask | LeaveWindowMask;

    X11Window(X11Display&, TopLevelId, TopLevelSpec const&);
    ~X11Window();
    X11Window(X11Window const&) = delete;
    X11Window& operator=(X11Window const&) = delete;

    bool valid() const { return m_xid != None; }
    ::Window xid() const { return m_xid; }
    TopLevelId id() const { return m_id; }
    bool popup() const { return m_popup; }
    X11Surface& surface() { return *m_surface; }

    void set_title(std::string_view utf8);
    void set_geometry(IRect outer);
    void set_state(WindowState);
    void set_visible(bool visible, bool activate);
    void set_cursor(Cursor);
    Cursor cursor() const { return m_cursor; }
    // The X window was destroyed by someone else: frees what is left of ours.
    void forget_destroyed();

    // What the server tells us.
    void on_configure(XConfigureEvent const&);
    void on_reparent(XReparentEvent const&);
    void on_map(bool mapped);
    void on_property(XPropertyEvent const&);
    void on_focus(bool in);
    // The display's scale changed: the window keeps its logical geometry.
    void rescale();
    bool focused() const { return m_focused; }
    // Tells the window system again where the window was last reported, as
    // the screen's coordinates have moved on the root.
    void report_again();

private:
    void set_properties(TopLevelSpec const&);
    void set_normal_hints();
    void set_wm_hints(bool iconic);
    void request_frame_extents();
    bool read_frame_extents();
    // The frame's size and our place in it as the server has them, reported.
    // The frame as the server shows it, taken when the window manager's
    // _NET_FRAME_EXTENTS agrees; whether it was.
    bool read_frame_from_server();
    // The first time the frame is known after the first map: the size asked
    // for, with that frame.
    void finish_placement();
    void read_wm_state();
    bool viewable_now() const; // the server's map state, a round trip
    void on_moved_in_frame();
    void read_net_wm_state();
    void apply_geometry();
    // Tells the window system where the window is and in what state (the
    // window system drops what it knows already); ours: the change is one
    // we asked for.
    void report(bool ours = false);
    void map_from_withdrawn(bool activate);
    void request_activation();
    // Hidden by us after a showing: the window manager's word does not count.
    bool withdrawn() const;
    void change_net_wm_state(bool add, Atom first, Atom second);
    void send_startup_remove();
    IRect content_for(IRect outer) const;

    X11Display& m_display;
    ::Display* m_dpy;
    TopLevelId m_id;
    ::Window m_xid = None;
    bool m_popup = false;
    std::unique_ptr<X11Surface> m_surface;
    Cursor m_cursor = None;

    using Size = std::pair<int, int>;
    void remember_asked(IRect const& content);

    IRect m_wanted;                  // the outer rectangle last asked for
    std::vector<Size> m_asked_sizes; // content sizes lately asked for, the latest last
    bool m_asked_again = false;      // the latest was asked for again after a stale answer
    // Nobody else resized us since: until the window is placed, a change of
    // the extents re-applies m_wanted, and an older size asked for is asked again.
    bool m_geometry_ours = true;
    Insets m_extents;         // the window manager's frame around the content
    IRect m_content;          // where the X window is on the screen, as last heard
    ::Window m_parent = None; // the window manager's frame, or the root
    IRect m_reported_outer{-1, -1, -1, -1};
    IRect m_reported_content{-1, -1, -1, -1};
    WindowState m_reported_state = WindowState::normal;
    double m_reported_scale = 0; // the logical rectangles above are at this scale

    bool m_mapped = false;   // we asked for it to be shown (not withdrawn)
    bool m_viewable = false; // MapNotify seen
    bool m_shown_once = false;
    bool m_placed = false;  // mapped once: the window manager owns the frame's place and size
    bool m_placing = false; // mapped, and the frame it got not yet known
    bool m_iconic = false;  // WM_STATE says IconicState, and the server agrees
    bool m_wm_says_iconic = false; // WM_STATE, which anyone can write
    bool m_maximized = false;      // _NET_WM_STATE says maximised both ways
    WindowState m_asked = WindowState::normal;
    bool m_restore_maximized = false; // minimised from maximised: it comes back so
    bool m_focused = false;
};

} // namespace winsys
