// The protocol's state is double-buffered both ways: ours goes with commit,
// the input method's comes with done. A done whose serial is not our latest
// commit answers an older state, but its text is still what the user typed.
#include "winsys/wayland/wayland_text_input.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "text-input-unstable-v3-client-protocol.h"
#include "winsys/text/text_codec.h"
#include "winsys/wayland/wayland_display.h"
#include "winsys/wayland/wayland_window.h"

namespace winsys {

namespace {

WaylandTextInput* self(void* data)
{
    return static_cast<WaylandTextInput*>(data);
}

void ti_enter(void* data, zwp_text_input_v3*, wl_surface* surface)
{
    self(data)->on_enter(surface);
}

void ti_leave(void* data, zwp_text_input_v3*, wl_surface* surface)
{
    self(data)->on_leave(surface);
}

// The cursor's end is dropped: only its begin offset, in bytes, is passed on.
void ti_preedit(void* data, zwp_text_input_v3*, char const* text, std::int32_t begin, std::int32_t)
{
    self(data)->on_preedit(text, begin);
}

void ti_commit(void* data, zwp_text_input_v3*, char const* text)
{
    self(data)->on_commit(text);
}

void ti_delete_surrounding(void*, zwp_text_input_v3*, std::uint32_t, std::uint32_t)
{
    // We send no surrounding text, so a method has nothing to delete.
}

void ti_done(void* data, zwp_text_input_v3*, std::uint32_t serial)
{
    self(data)->on_done(serial);
}

// Filled by position, so the entries must keep the order of the protocol's events. libwayland
// keeps the pointer, not a copy, hence the static storage.
zwp_text_input_v3_listener const text_input_listener = {
    ti_enter, ti_leave, ti_preedit, ti_commit, ti_delete_surrounding, ti_done};

} // namespace

// Both the text-input manager and the seat must be bound in the globals before this runs.
WaylandTextInput::WaylandTextInput(WaylandDisplay& display)
    : m_display(display), m_text_input(zwp_text_input_manager_v3_get_text_input(
                              display.globals().text_input, display.globals().seat))
{
    zwp_text_input_v3_add_listener(m_text_input, &text_input_listener, this);
}

WaylandTextInput::~WaylandTextInput()
{
    zwp_text_input_v3_destroy(m_text_input);
}

// Called again for a caret that moves as well as for a focus that changes: each call sends the
// state anew. w must not be null.
void WaylandTextInput::set(WaylandWindow* w, IRect caret, bool active)
{
    m_window = w->id();
    m_caret = caret;
    m_active = active;
    send_state();
}

// The two tests are separate because the entered surface and the window with the focused field can
// differ. Clearing m_entered keeps a destroyed surface's pointer from being compared later.
void WaylandTextInput::forget(WaylandWindow* w)
{
    if (w->surface() == m_entered)
        m_entered = nullptr;
    if (w->id() == m_window) {
        m_window = 0;
        m_active = false;
    }
}

void WaylandTextInput::send_state()
{
    WaylandWindow* w = m_display.window(m_window);
    // The field's focus and the compositor's enter can come in either order; set() and on_enter()
    // both end here, and whichever is second enables.
    bool enable = m_active && w && m_entered == w->surface();
    if (!enable) {
        if (m_enabled) {
            zwp_text_input_v3_disable(m_text_input);
            zwp_text_input_v3_commit(m_text_input);
            ++m_commits;
            m_enabled = false;
        }
        return;
    }
    // Enable resets the protocol's state, so a mere caret move goes out without it.
    if (!m_enabled)
        zwp_text_input_v3_enable(m_text_input);
    m_enabled = true;
    zwp_text_input_v3_set_content_type(m_text_input, ZWP_TEXT_INPUT_V3_CONTENT_HINT_NONE,
                                       ZWP_TEXT_INPUT_V3_CONTENT_PURPOSE_NORMAL);
    // A caret of zero width or height is sent as 1.
    zwp_text_input_v3_set_cursor_rectangle(m_text_input, m_caret.left, m_caret.top,
                                           std::max(m_caret.width(), 1),
                                           std::max(m_caret.height(), 1));
    zwp_text_input_v3_commit(m_text_input);
    ++m_commits;
}

void WaylandTextInput::on_enter(wl_surface* surface)
{
    m_entered = surface;
    send_state();
}

void WaylandTextInput::on_leave(wl_surface* surface)
{
    if (surface == m_entered)
        m_entered = nullptr;
    // Leaving takes the composition along, as losing the focus does.
    if (m_shown_preedit && m_window) {
        m_display.push(DisplayEvent::preedit(m_window, {}, 0));
        m_shown_preedit = false;
    }
    m_enabled = false; // the compositor disables it by leaving
}

void WaylandTextInput::on_preedit(char const* text, int cursor)
{
    m_preedit = text ? utf8_valid(text) : std::string();
    // Clamped after the text is stored, against its new length: with three bytes, -1 (a hidden
    // cursor) becomes 0 and 9 becomes 3.
    m_preedit_cursor = std::clamp(cursor, 0, static_cast<int>(m_preedit.size()));
}

void WaylandTextInput::on_commit(char const* text)
{
    m_commit = text ? utf8_valid(text) : std::string();
}

void WaylandTextInput::on_done(std::uint32_t)
{
    if (!m_window)
        return;
    // Committed text goes before the new preedit, the order in which the protocol applies them.
    if (m_commit && !m_commit->empty())
        m_display.push(DisplayEvent::text_input(m_window, *m_commit));
    m_commit.reset();
    // With nothing pending but a preedit still showing, an empty one is pushed to erase it; the
    // next done then pushes none.
    if (!m_preedit.empty() || m_shown_preedit)
        m_display.push(DisplayEvent::preedit(m_window, m_preedit, m_preedit_cursor));
    m_shown_preedit = !m_preedit.empty();
    // Pending state lasts for one done: a preedit not sent again before the next one is gone.
    m_preedit.clear();
    m_preedit_cursor = 0;
}

} // namespace winsys
