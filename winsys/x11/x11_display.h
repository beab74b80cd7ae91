// The X11 display: one connection through Xlib, one X window per top-level,
// and an event loop that sleeps in poll() on the connection, the wake-up and
// the watched file descriptors (winsys/poller.h). Everything the server says is turned into
// DisplayEvents here; the window system never sees an X event. Work the first paint does not need
// (the keyboard's locale and input method, desktop settings, cursors) waits
// until something first needs it; only the scale is learnt before the first
// window, from a settings manager if one runs (one round trip to ask). The
// server's device pixels become logical ones in X11Coordinates. Start
// reading at wait_event().
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "winsys/boundary/display.h"
#include "winsys/boundary/poller.h"
#include "winsys/x11/x11_coordinates.h"

struct _XDisplay;
union _XEvent;

namespace winsys {

// Opens the display named by $DISPLAY. On failure returns null and sets error
// to one line naming the display.
std::unique_ptr<Display> make_x11_display(std::string& error);

struct X11Atoms;
class X11Window;
class X11Keyboard;
class X11Clipboard;
class X11Settings;
class X11Monitors;

// What we know of the window manager, learnt once when the connection opens.
struct X11WindowManager {
    bool running = false;                // someone owns WM_Sn
    bool ewmh = false;                   // it names itself through _NET_SUPPORTING_WM_CHECK
    bool requests_frame_extents = false; // it answers _NET_REQUEST_FRAME_EXTENTS
    Insets last_extents;                 // what it last put around a normal window
    unsigned long check_window = 0;      // its _NET_SUPPORTING_WM_CHECK window
};

class X11Display final : public Display {
public:
    static std::unique_ptr<X11Display> open(std::string& error);
    ~X11Display() override;

    // Display.
    TopLevelId create_top_level(TopLevelSpec const&) override;
    void destroy_top_level(TopLevelId) override;
    void set_title(TopLevelId, std::string_view utf8) override;
    void set_geometry(TopLevelId, IRect outer) override;
    void set_state(TopLevelId, WindowState) override;
    void set_visible(TopLevelId, bool visible, bool activate) override;
    void set_cursor(TopLevelId, CursorShape) override;
    void grab_pointer(TopLevelId, bool grab) override;
    void set_text_input(TopLevelId, IRect caret, bool active) override;
    _cairo* begin_paint(TopLevelId) override;
    void end_paint(TopLevelId, IRect const& dirty) override;
    void set_selection(Selection, std::string utf8, std::uint32_t timestamp) override;
    void request_selection(Selection, TopLevelId requestor, size_t max_bytes) override;
    Wait wait_event(DisplayEvent&, std::optional<TimePoint> deadline) override;
    Poller& poller() override { return m_poller; }
    TimePoint now() const override { return Clock::now(); }
    std::vector<Monitor> monitors() const override;
    DesktopSettings desktop_settings() const override;
    bool knows_screen_positions() const override { return true; }
    bool content_on_screen(TopLevelId, IRect& device) const override;

    // For the display's own parts.
    _XDisplay* dpy() const { return m_dpy; }
    int screen() const { return m_screen; }
    unsigned long root() const { return m_root; }
    X11Atoms const& atoms() const { return *m_atoms; }
    // The selections' and settings' atoms, interned when first needed.
    void need_selection_atoms();
    X11WindowManager& wm() { return m_wm; }
    // Whether an EWMH window manager runs now: its check window still names
    // itself (a round trip; two more when a new manager has replaced it).
    bool window_manager_alive();
    // _NET_ACTIVE_WINDOW, interned when a window first asks to be activated:
    // showing a window never needs it.
    unsigned long net_active_window();
    X11Keyboard& keyboard();
    void push(DisplayEvent);
    // Called by Xlib for each event it reads of the types the read filter
    // takes: false drops it before it is queued (x11_read_filter.cpp).
    bool keep_read_event(_XEvent const&);
    // The latest server time seen in an event; 0 before the first.
    std::uint32_t last_time() const { return m_last_time; }
    // The startup notification id (DESKTOP_STARTUP_ID) until the first
    // normal top-level has been shown and said so; empty when there is none.
    std::string const& startup_id() const { return m_startup_id; }
    void startup_complete();
    // Waits at most timeout for an event that pred accepts, taking only that
    // one from the queue; every other event stays queued, in order.
    bool wait_for_event(std::function<bool(_XEvent const&)> pred, std::chrono::milliseconds timeout,
                        _XEvent& out);
    // A top-level whose X window is still there; null for one destroyed.
    X11Window* window(TopLevelId) const;
    X11Window* window_of(unsigned long xid) const;
    // The theme's cursor for a shape, loaded when first wanted, at a size
    // that follows the scale.
    unsigned long cursor(CursorShape);
    // Between the window system's logical screen and the root's device
    // pixels; the first use reads the monitors, whose primary is the origin.
    X11Coordinates const& coordinates() const
    {
        monitors_read();
        return m_coordinates;
    }
    // XSETTINGS or the resources changed: the scale followed, then a
    // settings_changed event when what desktop_settings() answers is not
    // what it last answered, and the cursors of a new cursor theme.
    void settings_may_have_changed();

private:
    X11Display(_XDisplay*, std::string name);
    bool init(std::string& error);
    void learn_window_manager();
    void install_read_filter();
    void remove_read_filter();
    void handle(_XEvent&);
    // How far an event of a type that another client sent (send_event set)
    // is believed: never, after a check of its fields or with the server, or
    // always (the protocols need them).
    enum class SyntheticTrust { never, checked, always };
    static SyntheticTrust synthetic_trust(int type);
    // Whether an event another client sent is believed.
    bool believe_synthetic(_XEvent const&) const;
    // The exposures gathered since the last call, back on the screen.
    void put_back_exposures();
    // Another client destroyed one of our top-levels (XDestroyWindow works on
    // anyone's windows): forget its X resources and tell the window system.
    void top_level_destroyed(X11Window&);
    void handle_client_message(_XEvent&, X11Window*);
    void handle_pointer(_XEvent&, X11Window*);
    void ensure_settings() const;
    // The desktop's scale: WINSYS_SCALE, else XSETTINGS Xft/DPI, else the
    // Xft.dpi resource, else 1.
    double desktop_scale();
    // Every top-level keeps its logical geometry at the new scale.
    void rescale(double);
    X11Monitors& monitors_read() const;
    // RandR's news of the monitors: the top-levels' coordinates told again
    // when the origin moved, then the window system told.
    bool handle_monitors(_XEvent&);
    void apply_cursor_theme();
    void reload_cursors();
    // A resource the user set with xrdb (x11_resources.h).
    std::optional<std::string> resource(char const* name) const;
    // poll() calls the connection broken though Xlib read nothing wrong:
    // the same one line and exit as any other lost connection.
    [[noreturn]] void report_lost_connection();

    _XDisplay* m_dpy = nullptr;
    std::string m_name;
    int m_screen = 0;
    unsigned long m_root = 0;
    Poller m_poller;
    std::unique_ptr<X11Atoms> m_atoms;
    X11WindowManager m_wm;
    std::map<TopLevelId, std::unique_ptr<X11Window>> m_windows;
    std::unordered_map<unsigned long, TopLevelId> m_by_xid;
    TopLevelId m_next_id = 1;
    std::deque<DisplayEvent> m_pending;
    std::unordered_map<TopLevelId, IRect> m_exposed; // not yet put back, content coordinates
    std::unique_ptr<X11Keyboard> m_keyboard;
    std::unique_ptr<X11Clipboard> m_clipboard;
    mutable std::unique_ptr<X11Settings> m_settings; // read when first asked
    mutable std::unique_ptr<X11Monitors> m_monitors; // read when first needed
    unsigned long m_cursors[2] = {0, 0};
    mutable X11Coordinates m_coordinates;  // its origin follows the monitors
    bool m_scale_from_environment = false; // WINSYS_SCALE: the desktop's changes do not count
    bool m_scale_known = false;
    mutable DesktopSettings m_last_settings; // what desktop_settings() last answered
    int m_library_cursor_size = -1;          // libXcursor's own default, before we set one
    unsigned long m_net_active_window = 0;
    std::uint32_t m_last_time = 0;
    std::string m_startup_id;
    TopLevelId m_grab = 0;
};

} // namespace winsys
