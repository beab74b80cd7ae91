// The keyboard: the compositor's keymap in xkbcommon, its modifiers, the
// compose table of the user's locale for dead keys and compose sequences,
// and key repeat, which Wayland leaves to clients: a held key repeats at the
// compositor's rate and delay, by a deadline the event loop sleeps until
// (nothing is timed while no key is held), stopped when the keyboard leaves.
// Keys become virtual keys through the keysym table shared with X11.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "winsys/boundary/display.h"

struct wl_keyboard;
struct wl_surface;
struct wl_array;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct xkb_compose_table;
struct xkb_compose_state;

namespace winsys {

class WaylandDisplay;
class WaylandWindow;

class WaylandKeyboard {
public:
    explicit WaylandKeyboard(WaylandDisplay&);
    ~WaylandKeyboard();
    WaylandKeyboard(WaylandKeyboard const&) = delete;
    WaylandKeyboard& operator=(WaylandKeyboard const&) = delete;

    unsigned modifiers() const;
    void forget(WaylandWindow*);

    // Protocol callbacks.
    void on_keymap(std::uint32_t format, int fd, std::uint32_t size);
    void on_enter(std::uint32_t serial, wl_surface*);
    void on_leave(wl_surface*);
    void on_key(std::uint32_t serial, std::uint32_t time, std::uint32_t key, bool pressed);
    void on_modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                      std::uint32_t group);
    void on_repeat_info(int rate, int delay);

private:
    // The held key's next repeat is a deadline on the display's poller.
    void schedule_repeat();
    // Repeats the held key if its time has come.
    void repeat_due(TimePoint now);
    void press(std::uint32_t code, std::uint32_t time, bool repeat);
    unsigned virtual_key(std::uint32_t code, std::uint32_t sym) const;
    void ensure_compose();

    WaylandDisplay& m_display;
    wl_keyboard* m_keyboard;
    xkb_context* m_context = nullptr;
    xkb_keymap* m_keymap = nullptr;
    xkb_state* m_state = nullptr;
    xkb_compose_table* m_compose_table = nullptr;
    xkb_compose_state* m_compose = nullptr;
    bool m_compose_tried = false;
    TopLevelId m_window = 0; // where the keys go
    int m_rate = 25;         // repeats a second; 0: no repeat
    std::chrono::milliseconds m_delay{600};
    std::uint32_t m_repeat_key = 0; // the evdev code of the held key, 0 when none
    std::uint32_t m_repeat_time = 0;
    std::optional<TimePoint> m_next_repeat;
};

} // namespace winsys
