// What the display reports, turned into messages: the geometry and state of
// top-levels, activation, mouse input and the wheel hit-tested to the child
// under the pointer (or to the capture), double clicks, keys to the focus
// window, and the clipboard's answers and losses.
#include <algorithm>
#include <cstdlib>

#include "winsys/desktop_look.h"
#include "winsys/internal.h"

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

void mouse(Window* top, DisplayEvent const& e)
{
    State& s = state();
    POINT p{e.x, e.y};
    s.pointer = {top->content.left + e.x, top->content.top + e.y};
    if (e.kind == EventKind::mouse_down && s.active != top->handle && !(top->style & WS_POPUP)) {
        // Activate before the click lands, so that a click into an edit box
        // of an inactive window leaves the focus in the edit box.
        HWND hwnd = top->handle;
        activate(top, WA_CLICKACTIVE);
        if (!(top = find(hwnd)))
            return;
    }
    Window* target = find(s.capture);
    if (!target) {
        if (!client_rect_on_surface(top).contains(p)) {
            s.hover = nullptr;
            return; // the client edge: nothing to do there
        }
        target = hit_test(top, p);
        if (!target)
            target = top;
    }
    POINT o = client_origin_on_surface(target);
    if (top_level_of(target) != top) {
        // Captured by a window of another top-level (a popup and its owner).
        Window* other = top_level_of(target);
        o.x += other->content.left - top->content.left;
        o.y += other->content.top - top->content.top;
    }
    int x = p.x - o.x;
    int y = p.y - o.y;
    LPARAM lp = MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
    if (e.kind == EventKind::mouse_down)
        s.buttons |= button_flag(e.button);
    else if (e.kind == EventKind::mouse_up)
        s.buttons &= ~button_flag(e.button);
    WPARAM keys = s.buttons | ((e.modifiers & mod_shift) ? MK_SHIFT : 0) |
                  ((e.modifiers & mod_control) ? MK_CONTROL : 0);

    switch (e.kind) {
    case EventKind::mouse_move:
        if (!s.capture) {
            s.hover = target->handle;
            deliver(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target->handle),
                    MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        }
        post(target->handle, WM_MOUSEMOVE, keys, lp);
        break;
    case EventKind::mouse_down: {
        UINT msg = button_message(e.button, true);
        if (!msg)
            return;
        caret_input_happened();
        std::uint32_t now = e.timestamp;
        bool same_place =
            std::abs(x - s.last_click_pos.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
            std::abs(y - s.last_click_pos.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        if ((target->cls->wc.style & CS_DBLCLKS) && s.last_click_hwnd == target->handle &&
            s.last_click_message == msg && same_place &&
            now - s.last_click_time <=
                static_cast<std::uint32_t>(s.display->double_click_time().count())) {
            msg += 2; // the DBLCLK message follows DOWN and UP
            s.last_click_hwnd = nullptr;
        } else {
            s.last_click_hwnd = target->handle;
            s.last_click_message = msg;
            s.last_click_time = now;
            s.last_click_pos = {x, y};
        }
        post(target->handle, msg, keys, lp);
        break;
    }
    case EventKind::mouse_up: {
        UINT msg = button_message(e.button, false);
        if (!msg)
            return;
        post(target->handle, msg, keys, lp);
        break;
    }
    case EventKind::wheel: {
        // The delta is a signed word; the point is on the screen, as the
        // message may travel up to windows with other client origins.
        auto delta = static_cast<short>(std::clamp(e.wheel_delta, -32768, 32767));
        post(target->handle, WM_MOUSEWHEEL,
             MAKEWPARAM(static_cast<WORD>(keys), static_cast<WORD>(delta)),
             MAKELPARAM(static_cast<WORD>(s.pointer.x), static_cast<WORD>(s.pointer.y)));
        break;
    }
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
    if (e.kind == EventKind::display_lost) {
        s.display_gone = true;
        return;
    }
    if (e.kind == EventKind::fd_ready) {
        handle_fd_ready(e);
        return;
    }
    switch (e.kind) {
    case EventKind::mouse_down:
    case EventKind::mouse_up:
    case EventKind::mouse_move:
    case EventKind::wheel:
        s.modifiers = e.modifiers;
        break;
    default:
        break; // a key's state is set as it is delivered (deliver_key)
    }
    if (e.kind == EventKind::selection_data) {
        selection_arrived(e.selection, e.ok, e.text);
        return;
    }
    if (e.kind == EventKind::selection_lost) {
        forget_selection(e.selection);
        return;
    }
    if (e.kind == EventKind::text_input) {
        if (Window* w = find(s.focus)) {
            caret_input_happened();
            // A window that takes a commit whole (the edit box) can cut it
            // between clusters; others get one WM_CHAR per code point.
            if (!deliver(w, WM_TEXTCOMMIT, 0, reinterpret_cast<LPARAM>(&e.text)))
                post_chars(s.focus, e.text, WM_CHAR, 1);
        }
        return;
    }
    if (e.kind == EventKind::preedit) {
        s.preedit = e.text;
        if (Window* w = find(s.focus))
            deliver(w, WM_IME_COMPOSITION, static_cast<WPARAM>(e.preedit_caret),
                    reinterpret_cast<LPARAM>(&s.preedit));
        return;
    }
    if (e.kind == EventKind::settings_changed) {
        follow_desktop_settings();
        return;
    }
    if (e.kind == EventKind::monitors_changed) {
        monitors_changed();
        return;
    }
    Window* top = top_level(e.window);
    if (!top)
        return;
    switch (e.kind) {
    case EventKind::configure:
        configure(top, e);
        break;
    case EventKind::expose:
        invalidate_surface_rect(top,
                                {e.content.left, e.content.top, e.content.right, e.content.bottom});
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
        s.hover = nullptr;
        break;
    case EventKind::key_down:
    case EventKind::key_up:
        key(e);
        break;
    // Handled above: they concern no one top-level. No default, so that the
    // compiler names a kind that nothing handles.
    case EventKind::text_input:
    case EventKind::preedit:
    case EventKind::selection_data:
    case EventKind::selection_lost:
    case EventKind::display_lost:
    case EventKind::fd_ready:
    case EventKind::settings_changed:
    case EventKind::monitors_changed:
        break;
    }
}

} // namespace winsys
