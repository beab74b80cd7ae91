// The Wayland display: one connection through libwayland-client, the globals
// it binds from the registry, one xdg_toplevel (or xdg_popup) per top-level,
// and an event loop that sleeps through winsys/poller.h on the connection,
// the wake-up and the watched file descriptors. Everything the compositor
// says becomes DisplayEvents here; the window system never sees a protocol
// object. Start reading at wait_event() (wayland_event_loop.cpp).
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "winsys/boundary/display.h"
#include "winsys/boundary/poller.h"

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_shm;
struct wl_seat;
struct wl_output;
struct wl_surface;
struct wl_data_device_manager;
struct xdg_wm_base;
struct zxdg_decoration_manager_v1;
struct wp_viewporter;
struct wp_fractional_scale_manager_v1;
struct zwp_primary_selection_device_manager_v1;
struct zwp_text_input_manager_v3;
struct xdg_activation_v1;
struct libdecor;

namespace winsys {

class WaylandWindow;
class WaylandKeyboard;
class WaylandPointer;
class WaylandTouch;
class WaylandClipboard;
class WaylandTextInput;
class WaylandSettings;

// The globals this display uses; null where the compositor offers none.
struct WaylandGlobals {
    wl_compositor* compositor = nullptr;
    unsigned compositor_version = 0;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    unsigned seat_version = 0;
    xdg_wm_base* wm_base = nullptr;
    wl_data_device_manager* data_device_manager = nullptr;
    zxdg_decoration_manager_v1* decoration_manager = nullptr;
    wp_viewporter* viewporter = nullptr;
    wp_fractional_scale_manager_v1* fractional_scale = nullptr;
    zwp_primary_selection_device_manager_v1* primary_selection = nullptr;
    zwp_text_input_manager_v3* text_input = nullptr;
    xdg_activation_v1* activation = nullptr;
};

struct WaylandOutput {
    wl_output* output = nullptr;
    std::uint32_t name = 0; // the registry's
    int scale = 1;
    int width = 0, height = 0; // the current mode, in output pixels
};

class WaylandDisplay final : public Display {
public:
    // How long the compositor may take to answer what we cannot go on
    // without: the first round trip, and the first configure of a role we
    // made. A compositor answers either within milliseconds, and within a
    // second on a machine loaded by a full test run or a session's start;
    // five seconds is far past that, yet short enough that a user soon sees
    // the X11 window (or the line) instead of nothing.
    static constexpr std::chrono::seconds answer_patience{5};
    // The longest XDG_ACTIVATION_TOKEN passed on: compositors give 32 to 36
    // characters (a UUID, 128 random bits in hex) and launchers that pass an
    // X11 startup id on as a token some 100; the protocol's messages hold 4 KB.
    static constexpr size_t activation_token_max = 1024;

    // Connects to the compositor named by $WAYLAND_DISPLAY. On failure
    // returns null and sets error to one line naming it.
    static std::unique_ptr<WaylandDisplay> open(std::string& error);
    ~WaylandDisplay() override;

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
    bool knows_screen_positions() const override { return false; }
    bool content_on_screen(TopLevelId, IRect&) const override { return false; }

    // For the display's own parts.
    wl_display* connection() const { return m_display; }
    WaylandGlobals const& globals() const { return m_globals; }
    std::vector<WaylandOutput> const& outputs() const { return m_outputs; }
    WaylandOutput const* output(wl_output*) const;
    void push(DisplayEvent);
    // The top-level whose surface this is; null for surfaces not ours (the
    // decorations' own, a cursor's).
    WaylandWindow* window_of(wl_surface*) const;
    WaylandWindow* window(TopLevelId) const;
    // The serial of the latest input event (a key or a button), for the
    // requests that must say what the user did to cause them.
    std::uint32_t input_serial() const { return m_input_serial; }
    // The serial of the latest press (a button, a key, a finger down): a
    // popup's grab must name the press that asked for it, and a menu that
    // opens on the button's release still names its press.
    std::uint32_t press_serial() const { return m_press_serial; }
    void set_input_serial(std::uint32_t serial, bool press);
    unsigned modifiers() const;
    WaylandPointer* pointer() const { return m_pointer.get(); }
    WaylandKeyboard* keyboard() const { return m_keyboard.get(); }
    // libdecor, started with the first top-level that needs client-side
    // decorations; null when it cannot start.
    libdecor* decorations();
    // The startup activation token (XDG_ACTIVATION_TOKEN) until the first
    // top-level has been shown with it; empty when there is none.
    std::string take_activation_token();
    // The compositor says whether this top-level is the active one.
    void activation(WaylandWindow*, bool active);
    // The scale a new surface starts with, before it has entered an output:
    // the outputs' when they all agree, else 1.
    int initial_scale() const;
    // A scale or an output changed: each window looks at its outputs again.
    void outputs_changed();
    // The compositor has gone or sent a protocol error: one line on stderr
    // and exit code 1, as all that is left to do needs the compositor.
    [[noreturn]] void fail_connection();
    // The configure w awaits has not come within answer_patience: unless it
    // is there to be read now, one line and exit code 1.
    void configure_overdue(WaylandWindow const& w);
    // Flushes what is queued to the compositor; false while its socket is full.
    bool flush();

    // Registry callbacks.
    void global(wl_registry*, std::uint32_t name, char const* interface, std::uint32_t version);
    void global_remove(std::uint32_t name);
    void seat_capabilities(std::uint32_t caps);
    void output_event(wl_output*, int scale, int width, int height, bool done);

private:
    WaylandDisplay(wl_display*, std::string name);
    bool init(std::string& error);
    // Dispatches until the compositor has answered everything sent so far,
    // or answer_patience has passed; false then (silent set) or when the
    // connection fails.
    bool first_roundtrip(bool& silent);
    void take_activation_token_from_environment();
    void dispatch_pending();
    // Sleeps on the connection and the poller for at most timeout_ms, then
    // reads and dispatches what came: the poller's result.
    Poller::Result sleep_and_read(int timeout_ms);
    // Reads and dispatches what has come, without sleeping.
    void read_now();
    // Whether a top-level has shown its first paint (once true, stays true).
    bool painted();

    wl_display* m_display;
    std::string m_name;
    wl_registry* m_registry = nullptr;
    WaylandGlobals m_globals;
    std::vector<WaylandOutput> m_outputs;
    Poller m_poller;
    std::map<TopLevelId, std::unique_ptr<WaylandWindow>> m_windows;
    TopLevelId m_next_id = 1;
    std::deque<DisplayEvent> m_pending;
    std::unique_ptr<WaylandKeyboard> m_keyboard;
    std::unique_ptr<WaylandPointer> m_pointer;
    std::unique_ptr<WaylandTouch> m_touch;
    std::unique_ptr<WaylandClipboard> m_clipboard;
    std::unique_ptr<WaylandTextInput> m_text_input;
    // The settings portal, read once a top-level has been painted.
    std::unique_ptr<WaylandSettings> m_settings;
    bool m_painted = false;
    libdecor* m_decor = nullptr;
    bool m_decor_tried = false;
    std::string m_activation_token;
    std::uint32_t m_input_serial = 0;
    std::uint32_t m_press_serial = 0;
    TopLevelId m_focus = 0; // the active top-level
};

} // namespace winsys
