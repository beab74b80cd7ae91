// A display that keeps its screen in memory: real cairo image surfaces drawn
// by the same code as on X11, synthetic input pushed into the same event
// stream, and a record of everything asked of it. It behaves like a simple
// window manager, and like openbox where it matters: decorations around each
// top-level, activation on showing, maximising to the screen, an iconified
// window coming back maximised if it was, and the focus passing to the
// window that had it before. It has a scale (1 unless set), at which its
// back buffers and its screenshots are drawn; everything else it says is in
// logical pixels, as every display's. Its clock is virtual: waiting with a deadline
// moves time forward at once, so timers are exact and tests never sleep.
// Watched file descriptors and wake() are real: what is ready comes before
// time moves, and with nothing else to wait for it sleeps in poll() on them.
#pragma once

#include <cairo.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "winsys/boundary/display.h"
#include "winsys/boundary/poller.h"

namespace winsys {

// The display table's entry (winsys/display_table/displays.cpp): a fresh screen of the
// default size, or null when it could not be woken from other threads.
std::unique_ptr<Display> make_headless_display(std::string& reason);

class HeadlessDisplay final : public Display {
public:
    // Decorations the headless "window manager" draws around each top-level.
    static constexpr Insets frame{4, 24, 4, 4};

    explicit HeadlessDisplay(int screen_width = 1024, int screen_height = 768);
    ~HeadlessDisplay() override;

    struct TopLevel {
        TopLevelSpec request;
        std::string title;
        IRect outer;
        IRect content;
        // Every show command the window system was given for it, in order:
        // kept through its show listener (record_show_command), for tests.
        std::vector<int> show_commands;
        WindowState asked = WindowState::normal; // the last set_state
        bool mapped = false;
        bool minimized = false;
        bool maximized = false; // kept while minimised: it comes back maximised
        IRect normal_outer;     // where it goes back to from maximised
        bool destroyed = false;
        CursorShape cursor = CursorShape::arrow;
        IRect caret;
        bool text_input = false;
        cairo_surface_t* surface = nullptr;
        int paints = 0;
    };

    // Display.
    TopLevelId create_top_level(TopLevelSpec const&) override;
    void destroy_top_level(TopLevelId) override;
    void set_title(TopLevelId, std::string_view) override;
    void set_geometry(TopLevelId, IRect outer) override;
    void set_state(TopLevelId, WindowState) override;
    void set_visible(TopLevelId, bool visible, bool activate) override;
    void set_cursor(TopLevelId, CursorShape) override;
    void grab_pointer(TopLevelId, bool) override;
    void set_text_input(TopLevelId, IRect caret, bool active) override;
    _cairo* begin_paint(TopLevelId) override;
    void end_paint(TopLevelId, IRect const& dirty) override;
    void set_selection(Selection, std::string utf8, std::uint32_t timestamp) override;
    void request_selection(Selection, TopLevelId requestor, size_t max_bytes) override;
    Wait wait_event(DisplayEvent&, std::optional<TimePoint> deadline) override;
    Poller& poller() override { return m_poller; }
    // 0 when wake() works, else the errno of making its eventfd.
    int wake_error() const { return m_poller.ok() ? 0 : m_poller.error(); }
    TimePoint now() const override { return m_now; }
    std::vector<Monitor> monitors() const override { return m_monitors; }
    DesktopSettings desktop_settings() const override { return m_settings; }
    bool knows_screen_positions() const override { return true; }
    bool content_on_screen(TopLevelId, IRect&) const override { return false; }

    // Driving it. Points are screen coordinates.
    void push(DisplayEvent);
    void mouse_move(int x, int y);
    void mouse_down(int x, int y, int button = 1, unsigned modifiers = 0);
    void mouse_up(int x, int y, int button = 1, unsigned modifiers = 0);
    void click(int x, int y, int button = 1, unsigned modifiers = 0);
    // Turns the wheel there: positive notches away from the user.
    void wheel(int x, int y, int notches, unsigned modifiers = 0);
    // A key press and release; text is what the key types.
    void key(unsigned virtual_key, std::string text = {}, unsigned modifiers = 0);
    void key_down(unsigned virtual_key, std::string text = {}, unsigned modifiers = 0);
    void key_up(unsigned virtual_key, unsigned modifiers = 0);
    // One key press per character (grapheme clusters are not split further).
    void type(std::string_view utf8);
    // Text committed by an input method, in one piece.
    void commit_text(std::string utf8);
    void request_close(TopLevelId);
    // The user activates a top-level (the task bar, a click on its frame); an
    // iconified one comes back first.
    void activate(TopLevelId);
    void deactivate(TopLevelId); // another program's window took the focus
    // The user changes the state with the window manager's buttons.
    void user_set_state(TopLevelId, WindowState);
    // Keeps the record of show commands (TopLevel::show_commands, and
    // "show <id> <command>" in the log).
    void record_show_command(TopLevelId, int show_command);
    void lose_connection();
    void advance(std::chrono::milliseconds);
    // Device pixels per logical pixel, as a desktop changing its scale: each
    // top-level keeps its logical geometry and is configured at the new scale.
    void set_scale(double);
    double scale() const { return m_scale; }
    // As a desktop changing its settings while the program runs.
    void set_desktop_settings(DesktopSettings settings)
    {
        m_settings = std::move(settings);
        push(DisplayEvent::settings_changed());
    }

    // As a user plugging, unplugging or rearranging monitors while the
    // program runs (headless_monitors.cpp). The rectangles are in the
    // screen's present coordinates; the one marked primary (else the first)
    // becomes the new origin, so every top-level's coordinates shift with it
    // and a configure says so; none is moved onto a monitor, as window
    // managers leave a window whose monitor went. An empty list is refused.
    void set_monitors(std::vector<Monitor>);

    // Called whenever the window system would sleep with nothing queued: a
    // test pushes its next input from here. Returning false ends the session
    // as a lost display would. So does having nothing to wait for: no input,
    // no deadline and no watched file descriptor.
    void set_idle_handler(std::function<bool()> handler) { m_idle = std::move(handler); }

    // Another client takes the selection with this text, as seen by
    // request_selection; unanswered requests model an owner that never
    // replies. When that client goes, nobody owns the selection.
    void set_foreign_selection(Selection, std::string utf8);
    void drop_foreign_selection(Selection);
    void set_selection_unanswered(Selection, bool never_answer);
    // What a client that reads the selection now gets ("" when nobody owns it).
    std::string const& selection_text(Selection s) const
    {
        return m_selection.at(static_cast<int>(s));
    }
    bool selection_ours(Selection s) const { return m_owner.at(static_cast<int>(s)) == Owner::us; }

    // The record.
    TopLevel const* top_level(TopLevelId) const;
    TopLevelId first_top_level() const;
    TopLevelId active() const { return m_active; } // 0 when none is
    TopLevelId top_level_at(int x, int y) const;
    std::vector<std::string> const& log() const { return m_log; }
    // Hears every entry of the log as it is written (the display may be gone
    // by the time a test looks).
    void set_log_listener(std::function<void(std::string const&)> f)
    {
        m_log_listener = std::move(f);
    }
    int wait_calls() const { return m_wait_calls; }
    // How often the window system slept until a deadline (each one a wake-up).
    int timeouts() const { return m_timeouts; }

    // The screen as the user would see it: every monitor's pixels, in
    // device pixels, the screenshot's top-left corner at screen_bounds()'s.
    cairo_surface_t* screenshot() const; // caller destroys
    bool write_png(std::string const& path) const;
    // 0xRRGGBB at a device pixel, counted from the screen's origin (the
    // primary monitor's corner); 0 outside every monitor's bounds.
    std::uint32_t pixel(int x, int y) const;
    IRect screen_bounds() const; // the smallest rectangle around every monitor

private:
    TopLevel* find(TopLevelId);
    void send_configure(TopLevelId, TopLevel&);
    void make_active(TopLevelId);
    // The top-level a pointer event at a screen point goes to, and the point
    // in its content.
    struct PointerTarget {
        TopLevelId window;
        int x, y;
    };
    PointerTarget pointer_target(int x, int y);
    // The focus leaves a top-level that is hidden or iconified.
    void focus_fallback(TopLevelId leaving);
    void apply_state(TopLevelId, TopLevel&, WindowState);
    DisplayEvent pointer_event(EventKind, int x, int y, int button, unsigned modifiers);

    // The work area of the monitor most of outer is on (the primary's if none).
    IRect work_area_for(IRect outer) const;

    std::vector<Monitor> m_monitors; // the primary first, at 0,0
    std::map<TopLevelId, TopLevel> m_tops;
    TopLevelId m_next = 1;
    TopLevelId m_active = 0;
    std::vector<TopLevelId> m_focus_order; // the most recently active last
    TopLevelId m_grab = 0;                 // gets every pointer event while set
    std::deque<DisplayEvent> m_queue;
    Poller m_poller;
    std::vector<std::string> m_log;
    std::function<bool()> m_idle;
    std::function<void(std::string const&)> m_log_listener;
    void note(std::string entry);
    cairo_t* m_paint = nullptr; // between begin_paint and end_paint
    TimePoint m_now;
    DesktopSettings m_settings;
    double m_scale = 1.0;
    std::uint32_t m_time = 1;
    bool m_gone = false;
    enum class Owner { nobody, us, another_client };
    std::map<int, std::string> m_selection{{0, ""}, {1, ""}};
    std::map<int, Owner> m_owner{{0, Owner::nobody}, {1, Owner::nobody}};
    std::map<int, bool> m_unanswered{{0, false}, {1, false}};
    int m_wait_calls = 0;
    int m_timeouts = 0;
};

} // namespace winsys
