// A display that keeps its screen in memory: real cairo image surfaces drawn
// by the same code as on X11, synthetic input pushed into the same event
// stream, and a record of everything asked of it. It behaves like a simple
// window manager: decorations around each top-level, activation on showing,
// maximising to the screen. Its clock is virtual: waiting with a deadline
// moves time forward at once, so timers are exact and tests never sleep.
#pragma once

#include <cairo.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "winsys/display.h"

namespace winsys {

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
        std::vector<int> show_commands; // every set_show_state, in order
        bool mapped = false;
        bool minimized = false;
        bool maximized = false;
        bool destroyed = false;
        CursorShape cursor = CursorShape::arrow;
        IRect caret;
        bool text_input = false;
        cairo_surface_t* surface = nullptr;
        int paints = 0;
    };

    // Display.
    std::string name() const override { return "headless"; }
    TopLevelId create_top_level(TopLevelSpec const&) override;
    void destroy_top_level(TopLevelId) override;
    void set_title(TopLevelId, std::string_view) override;
    void set_geometry(TopLevelId, IRect outer) override;
    void set_show_state(TopLevelId, int show_command) override;
    void set_cursor(TopLevelId, CursorShape) override;
    void grab_pointer(TopLevelId, bool) override;
    void set_text_input(TopLevelId, IRect caret, bool active) override;
    _cairo* begin_paint(TopLevelId) override;
    void end_paint(TopLevelId, IRect const& dirty) override;
    void set_selection(Selection, std::string utf8, std::uint32_t timestamp) override;
    void clear_selection(Selection) override;
    void request_selection(Selection, TopLevelId requestor, size_t max_bytes) override;
    Wait wait_event(DisplayEvent&, std::optional<TimePoint> deadline) override;
    void wake() override {}
    TimePoint now() const override { return m_now; }
    std::chrono::milliseconds caret_blink_time() const override { return m_blink; }
    std::chrono::milliseconds double_click_time() const override
    {
        return std::chrono::milliseconds(400);
    }

    // Driving it. Points are screen coordinates.
    void push(DisplayEvent);
    void mouse_move(int x, int y);
    void mouse_down(int x, int y, int button = 1, unsigned modifiers = 0);
    void mouse_up(int x, int y, int button = 1, unsigned modifiers = 0);
    void click(int x, int y, int button = 1, unsigned modifiers = 0);
    // A key press and release; text is what the key types.
    void key(unsigned virtual_key, std::string text = {}, unsigned modifiers = 0);
    void key_down(unsigned virtual_key, std::string text = {}, unsigned modifiers = 0);
    void key_up(unsigned virtual_key, unsigned modifiers = 0);
    // One key press per character (grapheme clusters are not split further).
    void type(std::string_view utf8);
    // Text committed by an input method, in one piece.
    void commit_text(std::string utf8);
    void request_close(TopLevelId);
    void activate(TopLevelId);
    void deactivate(TopLevelId); // another program's window took the focus
    void lose_connection();
    void advance(std::chrono::milliseconds);
    void set_caret_blink_time(std::chrono::milliseconds t) { m_blink = t; }

    // Called whenever the window system would sleep with nothing queued: a
    // test pushes its next input from here. Returning false ends the session
    // as a lost display would.
    void set_idle_handler(std::function<bool()> handler) { m_idle = std::move(handler); }

    // Another client's clipboard, as seen by request_selection; unanswered
    // requests model an owner that never replies.
    void set_foreign_selection(Selection, std::string utf8);
    void set_selection_unanswered(Selection, bool never_answer);
    std::string const& selection_text(Selection s) const
    {
        return m_selection.at(static_cast<int>(s));
    }

    // The record.
    TopLevel const* top_level(TopLevelId) const;
    TopLevelId first_top_level() const;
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

    // The screen as the user would see it.
    cairo_surface_t* screenshot() const; // caller destroys
    bool write_png(std::string const& path) const;
    std::uint32_t pixel(int x, int y) const; // 0xRRGGBB

private:
    TopLevel* find(TopLevelId);
    void send_configure(TopLevelId, TopLevel&);
    void make_active(TopLevelId);
    // An event that says no more than its kind and its top-level.
    void push_state(EventKind, TopLevelId);
    DisplayEvent pointer_event(EventKind, int x, int y, int button, unsigned modifiers);

    int m_width;
    int m_height;
    std::map<TopLevelId, TopLevel> m_tops;
    TopLevelId m_next = 1;
    TopLevelId m_active = 0;
    TopLevelId m_grab = 0; // gets every pointer event while set
    std::deque<DisplayEvent> m_queue;
    std::vector<std::string> m_log;
    std::function<bool()> m_idle;
    std::function<void(std::string const&)> m_log_listener;
    void note(std::string entry);
    TimePoint m_now;
    std::chrono::milliseconds m_blink{1200};
    std::uint32_t m_time = 1;
    bool m_gone = false;
    std::map<int, std::string> m_selection{{0, ""}, {1, ""}};
    std::map<int, bool> m_selection_ours{{0, false}, {1, false}};
    std::map<int, bool> m_unanswered{{0, false}, {1, false}};
    int m_wait_calls = 0;
    int m_timeouts = 0;
};

} // namespace winsys
