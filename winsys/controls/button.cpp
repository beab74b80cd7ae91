// The push button. It looks pressed while the mouse holds it down inside
// (with capture: moving out shows it released, releasing outside cancels) and
// while Space is held with the focus on it; the click goes to the parent as
// BN_CLICKED on release. That state lives in the button's window.
#include <pango/pangocairo.h>

#include <memory>

#include "winsys/controls/controls.h"
#include "winsys/core/internal.h"
#include "winsys/look/theme.h"

namespace winsys {

namespace {

// pressed is what is drawn; tracking and space are the two holds that can cause it. When the mouse
// hold ends or the focus goes, pressed falls back to whether the other hold is still on.
struct ButtonState final : ControlState {
    bool pressed = false;  // drawn pushed in
    bool tracking = false; // the mouse button went down on us
    bool space = false;    // Space went down while we had the focus
    bool focused = false;
};

// Repaints only on a real change, as WM_MOUSEMOVE calls this for every move of a drag.
void set_pressed(HWND hwnd, ButtonState& b, bool pressed)
{
    if (b.pressed == pressed)
        return;
    b.pressed = pressed;
    InvalidateRect(hwnd, nullptr, FALSE);
}

void paint(HWND hwnd, ButtonState const& b)
{
    PAINTSTRUCT ps;
    cairo_t* cr = BeginPaint(hwnd, &ps);
    if (!cr)
        return;
    RECT r;
    GetClientRect(hwnd, &r);
    fill_rect(cr, r, GetSysColor(COLOR_BTNFACE));
    draw_edge(cr, r, b.pressed ? Edge::pushed : Edge::raised);

    Window* w = find(hwnd);
    PangoLayout* layout = make_layout(w->text, scale_of(hwnd));
    int tw = 0, th = 0;
    pango_layout_get_pixel_size(layout, &tw, &th);
    int shift = b.pressed ? 1 : 0;
    COLORREF colour =
        IsWindowEnabled(hwnd) ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT);
    cairo_save(cr);
    // Keeps a long label off the edge: text 80 wide in a button 60 wide starts at (60 - 80) / 2 =
    // -10 and is cut at both sides.
    snapped_rectangle(cr, 2, 2, r.width() - 4, r.height() - 4);
    cairo_clip(cr);
    show_layout(cr, layout, (r.width() - tw) / 2 + shift, (r.height() - th) / 2 + shift, colour);
    cairo_restore(cr);
    g_object_unref(layout);
    if (b.focused)
        draw_focus_rect(cr, {3, 3, r.right - 3, r.bottom - 3});
    EndPaint(hwnd, &ps);
}

// lp holds client coordinates, which turn negative when a captured pointer goes left of or above
// the button.
bool inside(HWND hwnd, LPARAM lp)
{
    RECT r;
    GetClientRect(hwnd, &r);
    return r.contains({GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
}

void on_button_down(HWND hwnd, ButtonState& b)
{
    SetFocus(hwnd);
    SetCapture(hwnd);
    b.tracking = true;
    set_pressed(hwnd, b, true);
}

// While the mouse holds the button, it looks pressed only with the pointer
// inside.
void on_mouse_move(HWND hwnd, ButtonState& b, LPARAM lp)
{
    if (b.tracking)
        set_pressed(hwnd, b, inside(hwnd, lp));
}

// Released inside, a click; outside, nothing. Space held still shows it
// pressed.
void on_button_up(HWND hwnd, ButtonState& b, LPARAM lp)
{
    if (!b.tracking)
        return;
    bool click = inside(hwnd, lp);
    b.tracking = false;
    set_pressed(hwnd, b, b.space);
    ReleaseCapture();
    if (click)
        notify_parent(hwnd, BN_CLICKED);
}

// Another window took the capture (or it was released) mid-press: the press
// is cancelled without a click. Our own SetCapture does not count.
void on_capture_changed(HWND hwnd, ButtonState& b, LPARAM lp)
{
    if (b.tracking && reinterpret_cast<HWND>(lp) != hwnd) {
        b.tracking = false;
        set_pressed(hwnd, b, b.space);
    }
}

// Space presses the button; its auto-repeat (bit 30: the key was already
// down) and Space during a mouse press do nothing.
void on_key_down(HWND hwnd, ButtonState& b, WPARAM key, LPARAM lp)
{
    if (key == VK_SPACE && !(lp & (LPARAM(1) << 30)) && !b.tracking) {
        b.space = true;
        set_pressed(hwnd, b, true);
    }
}

void on_key_up(HWND hwnd, ButtonState& b, WPARAM key)
{
    if (key == VK_SPACE && b.space) {
        b.space = false;
        set_pressed(hwnd, b, false);
        notify_parent(hwnd, BN_CLICKED);
    }
}

void on_set_focus(HWND hwnd, ButtonState& b)
{
    b.focused = true;
    InvalidateRect(hwnd, nullptr, FALSE);
}

// Losing the focus cancels a press by Space, without a click.
void on_kill_focus(HWND hwnd, ButtonState& b)
{
    b.focused = false;
    if (b.space) {
        b.space = false;
        set_pressed(hwnd, b, b.tracking);
    }
    InvalidateRect(hwnd, nullptr, FALSE);
}

LRESULT button_state_bits(ButtonState const& b)
{
    return (b.pressed ? BST_PUSHED : 0) | (b.focused ? BST_FOCUS : 0);
}

} // namespace

LRESULT button_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_NCCREATE) {
        if (Window* w = find(hwnd))
            w->control = std::make_unique<ButtonState>();
        return DefWindowProc(hwnd, msg, wp, lp);
    }
    ButtonState* state = control_state<ButtonState>(hwnd);
    if (!state)
        return DefWindowProc(hwnd, msg, wp, lp);
    ButtonState& b = *state;
    switch (msg) {
    case WM_ERASEBKGND:
        return 1; // WM_PAINT covers everything
    case WM_PAINT:
        paint(hwnd, b);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        on_button_down(hwnd, b);
        return 0;
    case WM_MOUSEMOVE:
        on_mouse_move(hwnd, b, lp);
        return 0;
    case WM_LBUTTONUP:
        on_button_up(hwnd, b, lp);
        return 0;
    case WM_CAPTURECHANGED:
        on_capture_changed(hwnd, b, lp);
        return 0;
    case WM_KEYDOWN:
        on_key_down(hwnd, b, wp, lp);
        return 0;
    case WM_KEYUP:
        on_key_up(hwnd, b, wp);
        return 0;
    case WM_SETFOCUS:
        on_set_focus(hwnd, b);
        return 0;
    case WM_KILLFOCUS:
        on_kill_focus(hwnd, b);
        return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, FALSE); // drawn greyed or not
        return 0;
    case BM_CLICK:
        notify_parent(hwnd, BN_CLICKED);
        return 0;
    case BM_GETSTATE:
        return button_state_bits(b);
    case BM_SETSTATE:
        set_pressed(hwnd, b, wp != 0);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

} // namespace winsys
