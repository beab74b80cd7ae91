// Input methods through text-input-v3, where the compositor offers it: the
// text field's focus enables it and sends where the caret is (so that the
// candidate window sits at it); the method's preedit becomes preedit events
// and its commits text_input events, both applied at its "done".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "winsys/boundary/display.h"

struct wl_surface;
struct zwp_text_input_v3;

namespace winsys {

class WaylandDisplay;
class WaylandWindow;

class WaylandTextInput {
public:
    explicit WaylandTextInput(WaylandDisplay&);
    ~WaylandTextInput();
    WaylandTextInput(WaylandTextInput const&) = delete;
    WaylandTextInput& operator=(WaylandTextInput const&) = delete;

    void set(WaylandWindow*, IRect caret, bool active);
    void forget(WaylandWindow*);

    // Protocol callbacks.
    void on_enter(wl_surface*);
    void on_leave(wl_surface*);
    void on_preedit(char const* text, int cursor);
    void on_commit(char const* text);
    void on_done(std::uint32_t serial);

private:
    void send_state();

    WaylandDisplay& m_display;
    zwp_text_input_v3* m_text_input;
    wl_surface* m_entered = nullptr; // the surface the compositor says it serves
    TopLevelId m_window = 0;         // the top-level with a text field focused
    IRect m_caret;                   // in that top-level's content
    bool m_active = false;
    bool m_enabled = false;      // what we last told the compositor
    std::uint32_t m_commits = 0; // our commits, for the done events' serials
    std::string m_preedit;       // the pending state, applied at done
    int m_preedit_cursor = 0;
    std::optional<std::string> m_commit;
    bool m_shown_preedit = false; // a preedit is showing
};

} // namespace winsys
