// Activation, keyboard focus and mouse capture. Activating a top-level gives
// the focus to the top-level itself (its default processing of WM_ACTIVATE
// does that); children get it only when they ask, as a click into an edit box
// does.
#include "winsys/core/internal.h"

namespace winsys {

void set_focus(HWND hwnd)
{
    State& s = state();
    if (s.focus == hwnd)
        return;
    HWND old = s.focus;
    s.focus = hwnd;
    if (Window* w = find(old))
        deliver(w, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // The old window's handler may have moved the focus on; respect that.
    if (s.focus != hwnd)
        return;
    tell_observers([&](Observer& o) { o.focus_moved(old, hwnd); });
    if (Window* w = find(hwnd))
        deliver(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
}

void activate(Window* top, WORD how)
{
    State& s = state();
    if (!top || s.active == top->handle)
        return;
    if (Window* old = find(s.active))
        deactivate(old);
    HWND hwnd = top->handle;
    s.active = hwnd;
    tell_observers([&](Observer& o) { o.activation_changed(hwnd, true); });
    if (Window* w = find(hwnd))
        deliver(w, WM_NCACTIVATE, TRUE, 0);
    if (Window* w = find(hwnd))
        deliver(w, WM_ACTIVATE, MAKEWPARAM(how, 0), 0);
}

void deactivate(Window* top)
{
    State& s = state();
    if (!top || s.active != top->handle)
        return;
    HWND hwnd = top->handle;
    s.active = nullptr;
    // A popup (an open menu) holds the focus and the capture only for the
    // active window's sake: it loses them with it.
    auto serves = [hwnd](HWND h) {
        Window* w = find(h);
        return w && (h == hwnd || IsChild(hwnd, h) || (w->is_top_level() && (w->style & WS_POPUP)));
    };
    if (serves(s.capture))
        ReleaseCapture();
    tell_observers([&](Observer& o) { o.activation_changed(hwnd, false); });
    if (!(top = find(hwnd)))
        return;
    deliver(top, WM_NCACTIVATE, FALSE, 0);
    if (Window* w = find(hwnd))
        deliver(w, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
    if (serves(s.focus))
        set_focus(nullptr);
}

void forget_window(HWND hwnd)
{
    State& s = state();
    if (s.focus && (s.focus == hwnd || IsChild(hwnd, s.focus)))
        set_focus(nullptr);
    if (s.capture && (s.capture == hwnd || IsChild(hwnd, s.capture)))
        ReleaseCapture();
    if (s.active == hwnd)
        s.active = nullptr;
    if (s.hover == hwnd)
        s.hover = nullptr;
    if (s.caret.owner == hwnd)
        DestroyCaret();
    std::erase_if(s.timers, [hwnd](Timer const& t) { return t.hwnd == hwnd; });
    std::erase_if(s.selection_requestor,
                  [hwnd](auto const& entry) { return entry.second == hwnd; });
    if (s.last_click_hwnd == hwnd)
        s.last_click_hwnd = nullptr;
}

} // namespace winsys

using namespace winsys;

HWND SetFocus(HWND hwnd)
{
    State& s = state();
    HWND old = s.focus;
    if (hwnd) {
        Window* w = find(hwnd);
        if (!w || (w->style & WS_DISABLED))
            return nullptr;
    }
    set_focus(hwnd);
    return old;
}

HWND GetFocus()
{
    return has_state() ? state().focus : nullptr;
}

HWND GetActiveWindow()
{
    return has_state() ? state().active : nullptr;
}

HWND SetCapture(HWND hwnd)
{
    State& s = state();
    HWND old = s.capture;
    if (!find(hwnd))
        return old;
    if (old && old != hwnd)
        if (Window* w = find(old))
            deliver(w, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    s.capture = hwnd;
    return old;
}

BOOL ReleaseCapture()
{
    State& s = state();
    HWND old = s.capture;
    s.capture = nullptr;
    if (Window* w = find(old))
        deliver(w, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    return has_state() ? state().capture : nullptr;
}

short GetKeyState(int vk)
{
    if (!has_state())
        return 0;
    State& s = state();
    bool down = false;
    switch (vk) {
    case VK_SHIFT:
        down = s.modifiers & mod_shift;
        break;
    case VK_CONTROL:
        down = s.modifiers & mod_control;
        break;
    case VK_MENU:
        down = s.modifiers & mod_alt;
        break;
    case 0x01: // VK_LBUTTON
        down = s.buttons & MK_LBUTTON;
        break;
    case 0x02: // VK_RBUTTON
        down = s.buttons & MK_RBUTTON;
        break;
    case 0x04: // VK_MBUTTON
        down = s.buttons & MK_MBUTTON;
        break;
    }
    return down ? KEY_DOWN_BIT : 0;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    State& s = state();
    if (Window* top = top_level_of(find(s.hover)))
        s.display->set_cursor(top->top,
                              cursor == IDC_IBEAM ? CursorShape::ibeam : CursorShape::arrow);
    return nullptr;
}
