// Everything the window system needs from a screen, and nothing more.
// Calls go down through these pure virtuals; facts come up as DisplayEvents
// from wait_event, and the window system decides what they mean. A display
// knows top-level windows only: child windows are the window system's own and
// are drawn by it into their top-level's surface.
//
// Every coordinate and size here is in logical pixels (96 to the inch). A
// display whose screen has more pixels than that reports the scale of each
// top-level with its configure event and draws the back buffer at that scale:
// the window system never sees a device pixel.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "winsys/boundary/desktop_settings.h"

struct _cairo;

namespace winsys {

class Poller;

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using TopLevelId = std::uint32_t; // 0 is "none"

struct IRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    friend bool operator==(IRect const&, IRect const&) = default;
};

// Decoration sizes the window manager puts around a top-level's content.
struct Insets {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(Insets const&, Insets const&) = default;
};

// One monitor of the screen. Screen coordinates start at the primary
// monitor's top-left corner, so other monitors may lie at negative ones.
struct Monitor {
    IRect area;      // the whole monitor
    IRect work_area; // without the desktop's panels; area when it has none
    bool primary = false;
    friend bool operator==(Monitor const&, Monitor const&) = default;
};

enum class CursorShape { arrow, ibeam };

// Which selection a clipboard call is about: CLIPBOARD (explicit copy and
// paste) or PRIMARY (whatever is selected, pasted with the middle button).
enum class Selection { clipboard, primary };

struct TopLevelSpec {
    IRect outer;          // on the screen, decorations included
    std::string title;    // UTF-8
    std::string app_name; // instance name for the desktop (the executable's name)
    std::string app_class;
    bool popup = false;   // a menu: no decorations, not managed, never focused; the
                          // window system keeps it on the screen
    TopLevelId owner = 0; // for popups: the top-level they belong to
};

// How the window manager shows a top-level: in its own size, iconified, or
// maximised to the work area.
enum class WindowState { normal, minimized, maximized };

enum class EventKind {
    configure,     // outer (decorations included) and content (screen coordinates), state, scale
    expose,        // the content lost pixels in rect (content coordinates); repaint them
    close_request, // the user asked to close (caption button, window menu, task bar)
    activate,      // the top-level became the active window
    deactivate,    // it stopped being the active window
    mouse_down,    // button 1 left, 2 middle, 3 right; x, y in content coordinates
    mouse_up,
    mouse_move,
    mouse_leave,
    wheel,    // wheel_delta: 120 a notch, positive away from the user; x, y as for mouse
    key_down, // key, text (what the key types, UTF-8, may be empty), repeat
    key_up,
    text_input,       // text committed by an input method, not tied to one key
    preedit,          // text being composed by an input method (text, preedit_caret)
    selection_data,   // the answer to request_selection: text, or ok = false
    selection_lost,   // another client now owns selection
    fd_ready,         // a watched file descriptor (fd) is ready: revents as poll(2) says
    display_lost,     // the connection to the screen is gone; wait_event returns gone next
    destroyed,        // someone else destroyed the top-level: nothing of it is left to show
    settings_changed, // what desktop_settings() answers has changed
    monitors_changed, // what monitors() answers has changed
};

// Why a file descriptor is watched. awaited: the session waits for what it
// brings (another protocol's socket). standing: it may bring something, but
// nothing waits for it (the session-ending signals). A display that can tell
// that nothing else will ever happen (the headless one, its input used up)
// does not sleep on standing fds alone; real displays sleep on both alike.
enum class FdWatch { awaited, standing };

// Modifier bits in DisplayEvent::modifiers.
constexpr unsigned mod_shift = 1;
constexpr unsigned mod_control = 2;
constexpr unsigned mod_alt = 4;

// DisplayEvent::wheel_delta for one notch of a wheel; finer wheels and
// touchpads report parts of it.
constexpr int wheel_notch = 120;

// Which key it was, as the keyboard names it: its keysym (X's numbers, which
// xkbcommon shares) and its hardware code (X's keycode, on Wayland evdev's
// plus 8). For those who hear keys from outside (a screen reader's bindings
// are keycodes); the window system itself goes by the virtual key.
struct KeyIdentity {
    std::uint32_t keysym = 0;
    std::uint32_t code = 0;
};

// One fact from the display. Displays make them only through the named
// constructors below, one per kind, so that every display fills in the same
// fields for the same kind; the window system reads the fields.
struct DisplayEvent {
    EventKind kind = EventKind::expose;
    TopLevelId window = 0;
    int x = 0, y = 0; // pointer, content coordinates
    int button = 0;
    int wheel_delta = 0;
    unsigned modifiers = 0;
    unsigned key = 0; // a virtual key (VK_* or 'A'..'Z', '0'..'9'); 0 when unknown
    KeyIdentity key_identity;
    bool repeat = false;
    std::string text;      // UTF-8
    int preedit_caret = 0; // byte offset into text
    bool ok = true;
    Selection selection = Selection::clipboard;
    IRect outer;   // configure
    IRect content; // configure; expose uses content as the dirty rect
    // configure: the state the window manager shows the top-level in. A
    // minimised top-level that will come back maximised says minimized.
    WindowState state = WindowState::normal;
    // configure: device pixels per logical pixel of the top-level's back
    // buffer (1, 1.25, 1.5, 2...); a change rescales the window, keeping its
    // logical size.
    double scale = 1.0;
    std::uint32_t timestamp = 0; // the server's time of the event, in milliseconds
    int fd = -1;                 // fd_ready
    short revents = 0;           // fd_ready
    // fd_ready: what waits for the fd, or empty when it is no longer watched.
    std::shared_ptr<std::function<void(short)>> ready;

    static DisplayEvent configure(TopLevelId, IRect outer, IRect content, WindowState,
                                  double scale);
    static DisplayEvent expose(TopLevelId, IRect dirty);
    static DisplayEvent close_request(TopLevelId, std::uint32_t time = 0);
    static DisplayEvent activate(TopLevelId);
    static DisplayEvent deactivate(TopLevelId);
    // kind is mouse_down, mouse_up, mouse_move or mouse_leave; button is 0
    // for the last two.
    static DisplayEvent mouse(EventKind, TopLevelId, int x, int y, int button, unsigned modifiers,
                              std::uint32_t time);
    static DisplayEvent wheel(TopLevelId, int x, int y, int delta, unsigned modifiers,
                              std::uint32_t time);
    static DisplayEvent key_down(TopLevelId, unsigned virtual_key, std::string text,
                                 unsigned modifiers, bool repeat, std::uint32_t time = 0,
                                 KeyIdentity = {});
    static DisplayEvent key_up(TopLevelId, unsigned virtual_key, unsigned modifiers,
                               std::uint32_t time = 0, KeyIdentity = {});
    static DisplayEvent text_input(TopLevelId, std::string utf8, std::uint32_t time = 0);
    static DisplayEvent preedit(TopLevelId, std::string utf8, int caret);
    static DisplayEvent selection_data(TopLevelId requestor, Selection, std::string utf8);
    static DisplayEvent selection_failed(TopLevelId requestor, Selection);
    static DisplayEvent selection_lost(Selection, std::uint32_t time = 0);
    static DisplayEvent display_lost();
    static DisplayEvent fd_ready(int fd, short revents,
                                 std::shared_ptr<std::function<void(short)>> ready);
    static DisplayEvent destroyed(TopLevelId);
    static DisplayEvent settings_changed();
    static DisplayEvent monitors_changed();
};

class Display {
public:
    virtual ~Display() = default;

    // Top-levels are created hidden. The display chooses the content size so
    // that content plus decorations fill request.outer, and reports the result
    // with a configure event.
    virtual TopLevelId create_top_level(TopLevelSpec const&) = 0;
    virtual void destroy_top_level(TopLevelId) = 0;
    virtual void set_title(TopLevelId, std::string_view utf8) = 0;
    // A maximised top-level stays filling the work area, as window managers
    // keep it; restored, it goes back to where it was before maximising.
    virtual void set_geometry(TopLevelId, IRect outer) = 0;
    // Showing is two neutral requests; what a show command means is the
    // window system's to decide (winsys/show_plan.h).
    //  - set_state asks for a state; a hidden top-level keeps it for its next
    //    showing. Minimising keeps a maximised top-level's maximised state,
    //    so that it comes back maximised, whoever brings it back. Coming back
    //    from minimised activates nothing by itself.
    //  - set_visible shows a top-level in the state last asked for (normal
    //    until then), or hides it; activate also asks for it to become the
    //    active window (never asked for a minimised top-level or a popup).
    // What the window manager made of it comes back as a configure event
    // whenever geometry or state changed, and as activate and deactivate.
    // Hiding passes the activation on as the window manager does. While a
    // top-level is hidden nothing the window manager does to it is reported:
    // its state and geometry stay as last reported, or as set_geometry asks.
    virtual void set_state(TopLevelId, WindowState) = 0;
    virtual void set_visible(TopLevelId, bool visible, bool activate) = 0;
    virtual void set_cursor(TopLevelId, CursorShape) = 0;
    // Keep the pointer's events for this top-level while a popup is open.
    virtual void grab_pointer(TopLevelId, bool grab) = 0;
    // Where the text cursor is, so an input method can place its window;
    // active is false when the focus is on nothing that takes text.
    virtual void set_text_input(TopLevelId, IRect caret, bool active) = 0;

    // The back buffer of the top-level's content, as large as the content.
    // The context is fresh for each paint; the pixels persist between paints.
    // It draws in logical pixels: the display has set the buffer's device
    // scale to the top-level's scale, so lines and text land on device pixels.
    virtual _cairo* begin_paint(TopLevelId) = 0;
    // Puts the painted part on the screen.
    virtual void end_paint(TopLevelId, IRect const& dirty) = 0;

    // Clipboard. The display answers other clients from the text it was given
    // until another client takes the selection, which it reports with a
    // selection_lost event (also when the claim itself was refused).
    virtual void set_selection(Selection, std::string utf8, std::uint32_t timestamp) = 0;
    // Asks the owner for the text; the answer comes later as a selection_data
    // event for requestor, never by blocking here. The window system answers
    // from what it offers itself, so the owner is another client. The answer
    // holds at most max_bytes of UTF-8, ending at a character boundary, and
    // the display reads no more of a larger selection than it needs for that.
    virtual void request_selection(Selection, TopLevelId requestor, size_t max_bytes) = 0;

    // Blocks until an event or the deadline. After a display_lost event every
    // further call returns gone at once. Only the headless display reports
    // display_lost (a test can cut it); X11 and Wayland end the process with
    // one line when their connection is lost, since all that is left to do
    // needs it.
    enum class Wait { event, timeout, gone };
    virtual Wait wait_event(DisplayEvent&, std::optional<TimePoint> deadline) = 0;
    // What wait_event sleeps on besides the display's own connection: the
    // window system watches further file descriptors there (deferred: a
    // ready one comes as an fd_ready event), and wakes a wait from any
    // thread with its wake().
    virtual Poller& poller() = 0;
    virtual TimePoint now() const = 0;
    // The monitors, in the coordinates of outer rectangles, the primary one
    // first (at 0,0) and never none: popups stay on the one they open on. A
    // change comes as a monitors_changed event.
    virtual std::vector<Monitor> monitors() const = 0;
    // The desktop's font, rendering, colours and cursor theme; a change
    // comes as a settings_changed event.
    virtual DesktopSettings desktop_settings() const = 0;
    // Whether the top-levels' positions on the screen are known: an X
    // server says where a window is; a Wayland compositor tells no client.
    virtual bool knows_screen_positions() const = 0;
    // Where a top-level's content is in the screen's device pixels (the
    // root window's on X11), exactly as the display put it; false when the
    // display does not know (then the window system works it out from its
    // logical rectangles).
    virtual bool content_on_screen(TopLevelId, IRect& device) const = 0;
};

} // namespace winsys
