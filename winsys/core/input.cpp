// What the display reports, turned into messages: the geometry and state of
// top-levels, activation, mouse input and the wheel hit-tested to the child
// under the pointer (or to the capture), double clicks, keys to the focus
// window, and the clipboard's answers and losses.
#include <algorithm>
#include <cstdlib>

#include "winsys/core/internal.h"
#include "winsys/look/desktop_look.h"

namespace winsys {

namespace {

Window* top_level(TopLevelId id)
{
    auto it = state().top_levels.find(id);
    return it == state().top_levels.end() ? nullptr : find(it->second);
}

// Depth first, parents before their children; a child destroyed on the
// way takes its own children along.
void tell_children_rescaled(Window* w)
{
    std::vector<HWND> children = w->children;
    for (HWND c : children)
        if (Window* cw = find(c)) {
            deliver(cw, WM_DPICHANGED_AFTERPARENT, 0, 0);
            if ((cw = find(c)))
                tell_children_rescaled(cw);
        }
}

void configure(Window* top, DisplayEvent const& e)
{
    HWND hwnd = top->handle;
    RECT outer{e.outer.left, e.outer.top, e.outer.right, e.outer.bottom};
    RECT content{e.content.left, e.content.top, e.content.right, e.content.bottom};
    // The displays report what they hear, repeats and all: what the window
    // knows already changes nothing, and is dropped here for every display.
    if (outer == top->rect && content == top->content && e.state == top->state &&
        e.scale == top->scale)
        return;
    bool resized =
        content.width() != top->content.width() || content.height() != top->content.height();
    bool moved = content.left != top->content.left || content.top != top->content.top;
    WindowState was = top->state;
    bool rescaled = e.scale != top->scale;
    top->scale = e.scale;
    top->rect = outer;
    top->content = content;
    top->state = e.state;
    if (e.state != was) {
        // The window manager has changed the state, as asked or of its own
        // accord (the user iconified it from the task bar): plan from here.
        if (e.state == WindowState::minimized && top->planned != WindowState::minimized)
            top->restore_maximized = top->planned == WindowState::maximized;
        top->planned = e.state;
    }
    // WM_SIZE says what the state is and how large the client area is; an
    // iconified window has no size until it comes back.
    if (e.state != was || (resized && e.state != WindowState::minimized)) {
        // The frame class redraws whole on any change of size.
        invalidate_surface_rect(top, window_rect_on_surface(top));
        if (e.state == WindowState::minimized) {
            deliver(top, WM_SIZE, SIZE_MINIMIZED, 0);
        } else {
            RECT client;
            GetClientRect(hwnd, &client);
            WPARAM kind = e.state == WindowState::maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
            deliver(top, WM_SIZE, kind,
                    MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
        }
    }
    if (rescaled && (top = find(hwnd))) {
        // The same logical size in more (or fewer) device pixels: every
        // control lays its text out again for the new scale, then all of
        // it is painted anew.
        invalidate_surface_rect(top, window_rect_on_surface(top));
        tell_children_rescaled(top);
    }
    if (moved && (top = find(hwnd))) {
        POINT origin{0, 0};
        ClientToScreen(hwnd, &origin);
        deliver(top, WM_MOVE, 0,
                MAKELPARAM(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
    }
}

// The deepest visible, enabled window under p (surface coordinates) that
// does not let the pointer through to its parent.
Window* hit_test(Window* w, POINT p)
{
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        Window* c = find(*it);
        if (!c || !(c->style & WS_VISIBLE) || !visible_rect_on_surface(c).contains(p))
            continue;
        if (deliver(c, WM_NCHITTEST, 0, 0) == HTTRANSPARENT)
            continue;
        if (c->style & WS_DISABLED)
            return nullptr;
        Window* deeper = hit_test(c, p);
        return deeper ? deeper : c;
    }
    return nullptr;
}

UINT button_message(int button, bool down)
{
    switch (button) {
    case 1:
        return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case 2:
        return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    case 3:
        return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    }
    return 0;
}

WPARAM button_flag(int button)
{
    return button == 1 ? MK_LBUTTON : button == 2 ? MK_MBUTTON : button == 3 ? MK_RBUTTON : 0;
}

// Activate before the click lands, so that a click into an edit box of an
// inactive window leaves the focus in the edit box. Null when the top-level
// did not survive its activation.
Window* activate_for_click(Window* top)
{
    if (state().active == top->handle || (top->style & WS_POPUP))
        return top;
    HWND hwnd = top->handle;
    activate(top, WA_CLICKACTIVE);
    return find(hwnd);
}

// Who gets the mouse at p (top's surface coordinates): the capture, else
// the window under the pointer. Null on the client edge.
Window* mouse_target(Window* top, POINT p)
{
    if (Window* captured = find(state().capture))
        return captured;
    if (!client_rect_on_surface(top).contains(p))
        return nullptr;
    Window* under = hit_test(top, p);
    return under ? under : top;
}

// p (top's surface coordinates) in target's client coordinates.
POINT client_point(Window* top, Window* target, POINT p)
{
    POINT o = client_origin_on_surface(target);
    if (Window* other = top_level_of(target); other != top) {
        // Captured by a window of another top-level (a popup and its owner).
        o.x += other->content.left - top->content.left;
        o.y += other->content.top - top->content.top;
    }
    return {p.x - o.x, p.y - o.y};
}

// Which buttons are held after e, and with them the modifiers: the key state
// that every mouse message carries.
WPARAM hold_buttons(DisplayEvent const& e)
{
    State& s = state();
    if (e.kind == EventKind::mouse_down)
        s.buttons |= button_flag(e.button);
    else if (e.kind == EventKind::mouse_up)
        s.buttons &= ~button_flag(e.button);
    return s.buttons | ((e.modifiers & mod_shift) ? MK_SHIFT : 0) |
           ((e.modifiers & mod_control) ? MK_CONTROL : 0);
}

LPARAM point_param(POINT p)
{
    return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

void pointer_moved(Window* target, WPARAM keys, POINT at)
{
    State& s = state();
    if (!s.capture) {
        s.hover = target->handle;
        deliver(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target->handle),
                MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    }
    post(target->handle, WM_MOUSEMOVE, keys, point_param(at));
}

// A press becomes the DBLCLK message when it follows a press of the same
// button on the same window, near enough and soon enough, and the window's
// class asks for double clicks; the press after it starts over.
UINT click_message(Window* target, UINT down, POINT at, std::uint32_t now)
{
    State& s = state();
    bool same_place = std::abs(at.x - s.last_click_pos.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                      std::abs(at.y - s.last_click_pos.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    if ((target->cls->wc.style & CS_DBLCLKS) && s.last_click_hwnd == target->handle &&
        s.last_click_message == down && same_place &&
        now - s.last_click_time <= static_cast<std::uint32_t>(double_click_time().count())) {
        s.last_click_hwnd = nullptr;
        return down + 2; // the DBLCLK message follows DOWN and UP
    }
    s.last_click_hwnd = target->handle;
    s.last_click_message = down;
    s.last_click_time = now;
    s.last_click_pos = at;
    return down;
}

void button_pressed(Window* target, DisplayEvent const& e, WPARAM keys, POINT at)
{
    UINT msg = button_message(e.button, true);
    if (!msg)
        return;
    caret_input_happened();
    post(target->handle, click_message(target, msg, at, e.timestamp), keys, point_param(at));
}

void button_released(Window* target, DisplayEvent const& e, WPARAM keys, POINT at)
{
    if (UINT msg = button_message(e.button, false))
        post(target->handle, msg, keys, point_param(at));
}

// The delta is a signed word; the point is on the screen, as the message may
// travel up to windows with other client origins.
void wheel_turned(Window* target, DisplayEvent const& e, WPARAM keys)
{
    auto delta = static_cast<short>(std::clamp(e.wheel_delta, -32768, 32767));
    post(target->handle, WM_MOUSEWHEEL,
         MAKEWPARAM(static_cast<WORD>(keys), static_cast<WORD>(delta)),
         point_param(state().pointer));
}

void mouse(Window* top, DisplayEvent const& e)
{
    State& s = state();
    POINT p{e.x, e.y};
    s.pointer = {top->content.left + e.x, top->content.top + e.y};
    if (e.kind == EventKind::mouse_down && !(top = activate_for_click(top)))
        return;
    Window* target = mouse_target(top, p);
    if (!target) {
        s.hover = nullptr;
        return; // the client edge: nothing to do there
    }
    POINT at = client_point(top, target, p);
    WPARAM keys = hold_buttons(e);
    switch (e.kind) {
    case EventKind::mouse_move:
        pointer_moved(target, keys, at);
        break;
    case EventKind::mouse_down:
        button_pressed(target, e, keys, at);
        break;
    case EventKind::mouse_up:
        button_released(target, e, keys, at);
        break;
    case EventKind::wheel:
        wheel_turned(target, e, keys);
        break;
    default:
        break;
    }
}

bool down_of(DisplayEvent const& e)
{
    return e.kind == EventKind::key_down;
}

// The key as a message to the focus (or the active window), now. The
// modifiers GetKeyState says are the key's own until the next: a key held
// for the holder's answer is handled in the state it was pressed in.
void deliver_key(DisplayEvent const& e)
{
    State& s = state();
    s.modifiers = e.modifiers;
    HWND target = s.focus ? s.focus : s.active;
    if (!find(target))
        return;
    bool down = e.kind == EventKind::key_down;
    bool alt = e.modifiers & mod_alt;
    // With Alt (or for F10) keys are system keys, as is everything that
    // reaches an active window that has no focus.
    bool system = alt || e.key == VK_F10 || !s.focus;
    UINT msg = system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    unsigned serial = s.key_serial++ & 0xff;
    LPARAM lp = 1 | (static_cast<LPARAM>(serial) << 16);
    if (alt)
        lp |= LPARAM(1) << 29;
    if (e.repeat || !down)
        lp |= LPARAM(1) << 30;
    if (!down)
        lp |= LPARAM(1) << 31;
    if (down) {
        s.key_text[serial] = e.text;
        caret_input_happened();
    }
    post(target, msg, e.key, lp);
}

} // namespace

// Delivers the answered keys at the front, in order, up to the first that is
// still held; one message at a time, each when nothing else is queued, so
// that each is handled in its own state before the next is posted.
bool deliver_answered_keys()
{
    if (!has_state())
        return false;
    State& s = state();
    while (s.posted.empty() && !s.held_keys.empty() && s.held_keys.front().answered) {
        State::HeldKey k = std::move(s.held_keys.front());
        s.held_keys.pop_front();
        if (!k.taken) {
            deliver_key(k.event);
            return true;
        }
    }
    return false;
}

namespace {

void key(DisplayEvent const& e)
{
    State& s = state();
    HWND target = s.focus ? s.focus : s.active;
    if (!find(target))
        return;
    // Before the key becomes a message, so that whoever forwards keys (to a
    // screen reader) has them out before the window acts on them.
    KeyFact fact{down_of(e),
                 e.key,
                 e.text,
                 e.modifiers,
                 e.repeat,
                 e.timestamp,
                 e.key_identity.keysym,
                 e.key_identity.code};
    tell_observers([&](Observer& o) { o.key(target, fact); });
    if (!find(target))
        return;
    std::uint64_t ticket = s.next_key_ticket++;
    bool held = s.key_holder && s.key_holder->hold(fact, ticket);
    if (!held && s.held_keys.empty()) {
        deliver_key(e);
        return;
    }
    s.held_keys.push_back({e, ticket, !held, false});
}

// What the input method commits goes to the focus window. A window that
// takes a commit whole (the edit box) can cut it between clusters; others
// get one WM_CHAR per code point.
void commit_text(DisplayEvent const& e)
{
    State& s = state();
    Window* w = find(s.focus);
    if (!w)
        return;
    caret_input_happened();
    if (!deliver(w, WM_TEXTCOMMIT, 0, reinterpret_cast<LPARAM>(&e.text)))
        post_chars(s.focus, e.text, WM_CHAR, 1);
}

// The text being composed is kept (the message points to it) and shown by
// the focus window.
void show_preedit(DisplayEvent const& e)
{
    State& s = state();
    s.preedit = e.text;
    if (Window* w = find(s.focus))
        deliver(w, WM_IME_COMPOSITION, static_cast<WPARAM>(e.preedit_caret),
                reinterpret_cast<LPARAM>(&s.preedit));
}

void invalidate_exposed(Window* top, DisplayEvent const& e)
{
    invalidate_surface_rect(top,
                            {e.content.left, e.content.top, e.content.right, e.content.bottom});
}

// A fact about one top-level, for its window; a top-level we no longer know
// hears nothing.
void to_top_level(DisplayEvent const& e)
{
    Window* top = top_level(e.window);
    if (!top)
        return;
    switch (e.kind) {
    case EventKind::configure:
        configure(top, e);
        break;
    case EventKind::expose:
        invalidate_exposed(top, e);
        break;
    case EventKind::close_request:
        post(top->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case EventKind::destroyed:
        // Gone without asking: nothing to refuse, so no WM_CLOSE; the window
        // and its children are destroyed as if the program had done it.
        DestroyWindow(top->handle);
        break;
    case EventKind::activate:
        if (top->style & WS_VISIBLE)
            activate(top, WA_ACTIVE);
        break;
    case EventKind::deactivate:
        deactivate(top);
        break;
    case EventKind::mouse_down:
    case EventKind::mouse_up:
    case EventKind::mouse_move:
    case EventKind::wheel:
        mouse(top, e);
        break;
    case EventKind::mouse_leave:
        state().hover = nullptr;
        break;
    case EventKind::key_down:
    case EventKind::key_up:
        key(e);
        break;
    default:
        break; // handle_display_event sends only the kinds above
    }
}

} // namespace

void set_key_holder(KeyHolder* holder)
{
    if (!has_state())
        return;
    State& s = state();
    s.key_holder = holder;
    for (auto& k : s.held_keys)
        k.answered = true;
    deliver_answered_keys();
}

void release_key(std::uint64_t ticket, bool taken)
{
    if (!has_state())
        return;
    State& s = state();
    for (auto& k : s.held_keys)
        if (k.ticket == ticket && !k.answered) {
            k.answered = true;
            k.taken = taken;
        }
    deliver_answered_keys();
}

void handle_display_event(DisplayEvent const& e)
{
    State& s = state();
    if (e.timestamp)
        s.last_timestamp = e.timestamp;
    // No default, so that the compiler names a kind that nothing handles.
    switch (e.kind) {
    // Facts that concern no one top-level.
    case EventKind::display_lost:
        s.display_gone = true;
        break;
    case EventKind::fd_ready:
        handle_fd_ready(e);
        break;
    case EventKind::selection_data:
        selection_arrived(e.selection, e.ok, e.text);
        break;
    case EventKind::selection_lost:
        forget_selection(e.selection);
        break;
    case EventKind::text_input:
        commit_text(e);
        break;
    case EventKind::preedit:
        show_preedit(e);
        break;
    case EventKind::settings_changed:
        follow_desktop_settings();
        break;
    case EventKind::monitors_changed:
        monitors_changed();
        break;
    // Input: the modifiers held are recorded first, even for a top-level we
    // no longer know; a key's, as it is delivered (deliver_key), since a key
    // held for a screen reader's answer is handled in its own state.
    case EventKind::mouse_down:
    case EventKind::mouse_up:
    case EventKind::mouse_move:
    case EventKind::wheel:
        s.modifiers = e.modifiers;
        to_top_level(e);
        break;
    case EventKind::key_down:
    case EventKind::key_up:
        to_top_level(e);
        break;
    case EventKind::configure:
    case EventKind::expose:
    case EventKind::close_request:
    case EventKind::destroyed:
    case EventKind::activate:
    case EventKind::deactivate:
    case EventKind::mouse_leave:
        to_top_level(e);
        break;
    }
}

} // namespace winsys
