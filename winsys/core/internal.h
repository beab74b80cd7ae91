// The window system's own state, shared by its source files and by nothing
// above it: the window table, classes, the message queue, timers, the caret
// and the input state. One instance lives while a display is open.
#pragma once

#include <cairo.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "winsys/api.h"
#include "winsys/boundary/display.h"
#include "winsys/core/menu.h"
#include "winsys/core/observer.h"
#include "winsys/core/show_plan.h"
#include "winsys/core/testing.h"
#include "winsys/look/look_state.h"

namespace winsys {

struct WindowClass {
    WNDCLASS wc;
    std::string name;
};

// What a control keeps between messages (the button's pressed state, the
// edit box's text model and view): one object in its window's slot, made by
// the control's procedure at WM_NCCREATE and destroyed with the window.
struct ControlState {
    virtual ~ControlState() = default;
    // WM_SETTEXT reached default processing. A control whose text follows
    // rules of its own (the edit box) makes the change itself and returns
    // true; otherwise the window's text is stored as given.
    virtual bool set_text(std::string_view) { return false; }
};

struct Window {
    HWND handle = nullptr;
    WindowClass const* cls = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD ex_style = 0;
    std::string text; // the one home of the window's text, for every class
    HWND parent = nullptr;
    int id = 0;
    LONG_PTR user_data = 0;
    std::vector<HWND> children; // creation order, which is also the painting order
    // Children: relative to the parent's client origin. Top-levels: the outer
    // rectangle on the screen, decorations included.
    RECT rect;
    bool destroying = false;
    // Declared after text, so that a control's state goes first.
    std::unique_ptr<ControlState> control;

    // Top-levels only.
    TopLevelId top = 0;
    RECT content; // the part the display gives us, on the screen
    // Device pixels per logical pixel of its surface, as the display last
    // said (a popup starts with its owner's).
    double scale = 1.0;
    // As the display last reported it; IsIconic, IsZoomed and WM_SIZE follow it.
    WindowState state = WindowState::normal;
    // What the next show command is planned from: the last plan, or a change
    // of state the window manager made since, whichever came later (a plan
    // must not wait for the window manager to catch up with the one before).
    WindowState planned = WindowState::normal;
    bool restore_maximized = false;
    bool shown_once = false;
    cairo_region_t* invalid = nullptr; // surface coordinates

    bool is_top_level() const { return (style & WS_CHILD) == 0; }
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    std::chrono::milliseconds interval;
    TimePoint due;
};

struct Caret {
    HWND owner = nullptr;
    int width = 0;
    int height = 0;
    POINT pos;
    // Where the caret really is, when its owner knows better than pos: at
    // offset (a fraction of a pixel) into a line of text drawn from
    // text_left (client coordinates), whose glyphs are on device pixels.
    struct Exact {
        int text_left;
        double offset;
        friend bool operator==(Exact const&, Exact const&) = default;
    };
    std::optional<Exact> exact;
    int hide_count = 1; // created hidden, as ShowCaret must follow
    bool blink_on = true;
    TimePoint next_toggle;
    TimePoint blink_until; // blinking stops here, until the next input
};

// Where a paint pass stands while a window procedure handles WM_PAINT.
struct PaintState {
    HWND hwnd = nullptr;
    cairo_t* cr = nullptr;
    RECT paint_rect; // client coordinates
    bool begun = false;
};

struct State {
    std::unique_ptr<Display> display;
    std::map<std::string, WindowClass> classes;
    std::unordered_map<HWND, std::unique_ptr<Window>> windows;
    std::unordered_map<TopLevelId, HWND> top_levels;
    std::uintptr_t next_handle = 0x10;
    std::deque<MSG> posted;
    std::optional<int> quit_code;
    bool display_gone = false;
    std::vector<Timer> timers;
    Caret caret;
    PaintState paint;
    MessageObserver observer;
    ShowListener show_listener;

    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    HWND hover = nullptr;   // the window under the pointer, for WM_SETCURSOR
    unsigned modifiers = 0; // from the last input event
    unsigned buttons = 0;   // MK_LBUTTON etc.
    POINT pointer;          // on the screen, as of the last input event
    std::string preedit;    // what an input method is composing, for WM_IME_COMPOSITION
    std::uint32_t last_timestamp = 0;
    MSG current; // the message being dispatched, for GetMessageTime/Pos

    // Double-click detection.
    HWND last_click_hwnd = nullptr;
    UINT last_click_message = 0;
    std::uint32_t last_click_time = 0; // the display's timestamps, in milliseconds
    POINT last_click_pos;

    // The text typed by recent key presses, for TranslateMessage.
    std::string key_text[256];
    unsigned key_serial = 0;
    // Keys waiting for the key holder's answer (observer.h), in order; the
    // first unanswered one holds up the rest.
    struct HeldKey {
        DisplayEvent event;
        std::uint64_t ticket = 0;
        bool answered = false;
        bool taken = false;
    };
    std::deque<HeldKey> held_keys;
    KeyHolder* key_holder = nullptr;
    std::uint64_t next_key_ticket = 1;

    // Clipboard requests waiting for an answer.
    std::map<int, HWND> selection_requestor;
    // What we offer of each selection (CLIPBOARD, PRIMARY), until another
    // client takes it; and the text of an answer we gave from it ourselves,
    // which its WM_CLIPBOARDTEXT points to until the next such answer.
    std::optional<std::string> offered_selection[2];
    std::string selection_answer[2];

    // Work for when the loop has nothing else to do (winsys/loop.cpp).
    std::deque<std::function<void()>> idle_work;

    // The desktop's look as the theme draws it (winsys/look_state.h).
    LookState look;

    // Who follows the window system's facts (winsys/observer.cpp).
    std::vector<Observer*> observers;

    // Popup menus by handle (winsys/menu.cpp).
    std::unordered_map<HMENU, std::unique_ptr<Menu>> menus;

    int creations = 0;
    int fail_creation_at = 0; // 0: never
};

State& state();
bool has_state();
void reset_state();
// program_name() capitalised: the desktop's class name for our top-levels.
std::string program_class();
Window* find(HWND);
// The control state of a window if it is a T, else null.
template <class T> T* control_state(HWND hwnd)
{
    Window* w = find(hwnd);
    return w ? dynamic_cast<T*>(w->control.get()) : nullptr;
}

// Messages.
LRESULT deliver(Window*, UINT, WPARAM, LPARAM);
void post(HWND, UINT, WPARAM, LPARAM);
// One WM_CHAR (or WM_SYSCHAR) per code point of utf8.
void post_chars(HWND, std::string const& utf8, UINT message, LPARAM);

// Geometry: where a window's parts are on its top-level's surface.
Window* top_level_of(Window*);
// The scale of the window's top-level: what its text is laid out for.
double scale_of(HWND);
RECT non_client_insets(Window const*);   // border and client edge widths
POINT client_origin_on_surface(Window*); // surface coordinates
RECT window_rect_on_surface(Window*);
RECT visible_rect_on_surface(Window*); // clipped by every ancestor's client area
RECT client_rect_on_surface(Window*);

// Popups on the monitors (popup_placement.cpp). keep_on_screen moves a
// popup's outer rectangle onto the monitor its top-left corner is on (the
// nearest one when it is on none); place_menu puts a menu opened at anchor
// beside it on the anchor's monitor, flipped where it does not fit;
// monitors_changed closes an open menu and keeps other popups on a monitor
// that is still there.
IRect monitor_area_at(POINT);
RECT keep_on_screen(RECT outer);
RECT place_menu(POINT anchor, SIZE size);
void monitors_changed();

// Painting.
void invalidate_surface_rect(Window* top, RECT const&);
void paint_top_level(Window* top);
bool paint_pending();
void paint_all_pending();
void draw_non_client(Window*, cairo_t*);

// Focus and activation.
void set_focus(HWND);
void activate(Window* top, WORD how);
void deactivate(Window* top);
void forget_window(HWND); // drops focus, capture and timers of a window being destroyed

// Timers and the caret.
std::optional<TimePoint> next_deadline();
void post_due_timers();
void caret_input_happened(); // restarts the blink, so the caret stays visible while typing
void draw_caret(Window* top, cairo_t*);
// Refines the caret's x, set by SetCaretPos: it is offset into a line of
// text drawn from text_left (show_layout), to a fraction of a pixel.
void set_caret_exact_x(HWND owner, int text_left, double offset);
RECT caret_rect_on_surface();

// Input from the display.
void handle_display_event(DisplayEvent const&);

// The clipboard: the display's answer to a request, handed to the requestor;
// another client took the selection, so we no longer offer it.
void selection_arrived(Selection, bool ok, std::string const& utf8);
void forget_selection(Selection);

// Joining the loop (winsys/loop.cpp): the work queue follows the open
// display; the loop runs what was posted, and watched fds' callbacks.
void attach_work_queue(Display*);
void detach_work_queue(); // drops what was not run
bool run_posted_work();   // whether anything ran
bool run_idle_work();     // whether anything ran
void handle_fd_ready(DisplayEvent const&);
// loop.h's watch_fd, saying why: the window system's own standing watches.
bool watch_fd(int fd, short events, std::function<void(short)>, FdWatch);

// Showing: what SW_SHOWDEFAULT stands for, the start-up show command when
// there is one (quietly: startup_show_command has warned about a bad one).
int default_show_command();

// Observers: calls each one still added (winsys/observer.cpp).
void tell_observers(std::function<void(Observer&)> const&);
// The next key the key holder has answered for, when nothing else is queued
// (input.cpp); true when one was posted.
bool deliver_answered_keys();

// Controls.
void register_standard_classes();

} // namespace winsys
