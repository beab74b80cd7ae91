// Synthetic input, as a test pushes it: the pointer to whatever top-level is
// under it, keys to the active one, each as a real display would report it.
#include "winsys/headless/headless_display.h"

#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "winsys/boundary/display_scale.h"
#include "winsys/boundary/keysyms.h"
#include "winsys/constants.h"
#include "winsys/text/text_codec.h"

namespace winsys {

// The outer rectangle counts, so a point on the decorations hits too. Right and bottom edges are
// outside: a window from 0 to 100 is hit at 99 but not at 100. Gives 0 over the bare screen.
TopLevelId HeadlessDisplay::top_level_at(int x, int y) const
{
    TopLevelId hit = 0;
    // Later top-levels are above earlier ones; popups above everything.
    for (int pass = 0; pass < 2; ++pass)
        for (auto const& [id, t] : m_tops)
            if (t.mapped && !t.minimized && !t.destroyed && t.request.popup == (pass == 1) &&
                x >= t.outer.left && x < t.outer.right && y >= t.outer.top && y < t.outer.bottom)
                hit = id;
    return hit;
}

HeadlessDisplay::PointerTarget HeadlessDisplay::pointer_target(int x, int y)
{
    // As on X, a grab sends the pointer's events to the grabbing top-level
    // wherever the pointer is.
    PointerTarget p{m_grab && find(m_grab) ? m_grab : top_level_at(x, y), 0, 0};
    // The point may lie outside the content, on the frame or during a grab: with content starting
    // at 104, x 100 becomes -4. Without a target it stays 0,0.
    if (TopLevel* t = find(p.window)) {
        p.x = x - t->content.left;
        p.y = y - t->content.top;
    }
    return p;
}

DisplayEvent HeadlessDisplay::pointer_event(EventKind kind, int x, int y, int button, unsigned mods)
{
    PointerTarget p = pointer_target(x, y);
    return DisplayEvent::mouse(kind, p.window, p.x, p.y, button, mods, 0);
}

void HeadlessDisplay::mouse_move(int x, int y)
{
    push(pointer_event(EventKind::mouse_move, x, y, 0, 0));
}

void HeadlessDisplay::mouse_down(int x, int y, int button, unsigned mods)
{
    // The pointer arrives before the button goes down, so the window sees a move to the same point
    // first.
    push(pointer_event(EventKind::mouse_move, x, y, 0, mods));
    push(pointer_event(EventKind::mouse_down, x, y, button, mods));
}

void HeadlessDisplay::mouse_up(int x, int y, int button, unsigned mods)
{
    push(pointer_event(EventKind::mouse_up, x, y, button, mods));
}

void HeadlessDisplay::wheel(int x, int y, int notches, unsigned mods)
{
    // Looked up once, so the move and the wheel turn go to the same window and point.
    PointerTarget p = pointer_target(x, y);
    push(DisplayEvent::mouse(EventKind::mouse_move, p.window, p.x, p.y, 0, mods, 0));
    push(DisplayEvent::wheel(p.window, p.x, p.y, notches * wheel_notch, mods, 0));
}

void HeadlessDisplay::click(int x, int y, int button, unsigned mods)
{
    // Separate clicks are further apart than a double click.
    m_time += 1000;
    mouse_down(x, y, button, mods);
    mouse_up(x, y, button, mods);
    m_time += 1000;
}

// Keys ignore the pointer grab and go to the active top-level, which is 0 when none has the focus.
void HeadlessDisplay::key_down(unsigned vk, std::string text, unsigned mods)
{
    push(DisplayEvent::key_down(m_active, vk, std::move(text), mods, false, 0,
                                {virtual_key_keysym(vk), 0}));
}

void HeadlessDisplay::key_up(unsigned vk, unsigned mods)
{
    push(DisplayEvent::key_up(m_active, vk, mods, 0, {virtual_key_keysym(vk), 0}));
}

void HeadlessDisplay::key(unsigned vk, std::string text, unsigned mods)
{
    key_down(vk, text, mods);
    key_up(vk, mods);
}

// For "aB" this presses A without modifiers and text "a", then B with shift and text "B".
// Characters outside letters, digits and space, such as punctuation or accented letters, have key
// 0 and are carried by their text alone.
void HeadlessDisplay::type(std::string_view utf8)
{
    const char* end = utf8.data() + utf8.size();
    for (const char* p = utf8.data(); p < end;) {
        const char* next = g_utf8_find_next_char(p, end);
        // GLib returns null when the next character would start at the end, so the last one takes
        // the bytes that remain.
        size_t n = next ? static_cast<size_t>(next - p) : static_cast<size_t>(end - p);
        unsigned char c = static_cast<unsigned char>(*p);
        std::string ch(p, n);
        unsigned vk = 0;
        unsigned mods = 0;
        if (c >= 'a' && c <= 'z')
            vk = c - 'a' + 'A';
        else if (c >= 'A' && c <= 'Z') {
            vk = c;
            mods = mod_shift;
        } else if (c >= '0' && c <= '9')
            vk = c;
        else if (c == ' ')
            vk = VK_SPACE;
        key(vk, ch, mods);
        p += n;
    }
}

void HeadlessDisplay::commit_text(std::string utf8)
{
    push(DisplayEvent::text_input(m_active, std::move(utf8)));
}

void HeadlessDisplay::request_close(TopLevelId id)
{
    push(DisplayEvent::close_request(id));
}

void HeadlessDisplay::activate(TopLevelId id)
{
    TopLevel* t = find(id);
    if (!t || !t->mapped || t->request.popup)
        return;
    // Asking for normal here would drop the maximised flag kept while iconified, and the window
    // would return at its old size.
    if (t->minimized)
        apply_state(id, *t, t->maximized ? WindowState::maximized : WindowState::normal);
    make_active(id);
}

// The focus order is left as it is, so focus_fallback can still come back to this window later.
void HeadlessDisplay::deactivate(TopLevelId id)
{
    if (m_active != id)
        return;
    m_active = 0;
    push(DisplayEvent::deactivate(id));
}

} // namespace winsys
