// Default processing: what a window does with a message its own procedure
// leaves alone. Closing destroys, activation gives the focus to the window
// itself, the non-client frame and the class background are drawn here, keys
// do nothing but Alt+F4, and what a child leaves of the wheel and the context
// menu goes to its parent. Every window's text is answered for here, from its
// one home, Window::text, whatever the class.
#include <algorithm>
#include <cstring>
#include <utility>

#include "winsys/core/internal.h"
#include "winsys/look/theme.h"
#include "winsys/text/text_codec.h"

using namespace winsys;

static CursorShape cursor_shape(HCURSOR c)
{
    return c == IDC_IBEAM ? CursorShape::ibeam : CursorShape::arrow;
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    Window* w = find(hwnd);
    if (!w)
        return 0;
    switch (msg) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        if ((wp & 0xFFF0) == SC_CLOSE)
            SendMessage(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 closes the top-level window, whichever of its windows has the focus.
        if (wp == VK_F4 && (lp & (1 << 29)))
            if (Window* top = top_level_of(w))
                PostMessage(top->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wp) != WA_INACTIVE && w->is_top_level())
            SetFocus(hwnd);
        return 0;
    case WM_MOUSEACTIVATE:
        return MA_ACTIVATE;
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_SETCURSOR: {
        // A parent may set the cursor for its children; otherwise the class cursor.
        if (Window* parent = find(w->parent))
            if (SendMessage(parent->handle, WM_SETCURSOR, wp, lp))
                return TRUE;
        Window* top = top_level_of(w);
        if (top && LOWORD(static_cast<UINT_PTR>(lp)) == HTCLIENT)
            state().display->set_cursor(top->top, cursor_shape(w->cls->wc.hCursor));
        return FALSE;
    }
    case WM_GETTEXT: {
        if (wp == 0 || !lp)
            return 0;
        char* out = reinterpret_cast<char*>(lp);
        // Never end inside a UTF-8 sequence.
        size_t n = utf8_prefix(w->text, static_cast<size_t>(wp - 1));
        std::memcpy(out, w->text.data(), n);
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lp);
        std::string_view utf8 = text ? text : "";
        // The control may tell its parent, which may destroy it: w is not
        // touched again.
        if (w->control && w->control->set_text(utf8))
            return TRUE;
        std::string before = std::exchange(w->text, std::string(utf8));
        tell_observers([&](Observer& o) { o.text_set(hwnd, before); });
        if (!(w = find(hwnd)))
            return TRUE;
        if (w->is_top_level())
            state().display->set_title(w->top, w->text);
        else
            InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case WM_NCPAINT:
        draw_non_client(w, reinterpret_cast<cairo_t*>(wp));
        return 0;
    case WM_ERASEBKGND: {
        HBRUSH brush = w->cls->wc.hbrBackground;
        if (!brush)
            return 0;
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(reinterpret_cast<cairo_t*>(wp), &r, brush);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_CTLCOLOREDIT:
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_RBUTTONUP: {
        // The context menu follows the right button's release.
        POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        ClientToScreen(hwnd, &p);
        SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd),
                    MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
        return 0;
    }
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
        // Offer it to the parent, as the classic interface does; both carry
        // screen coordinates, so the parameters hold as they are.
        if (Window* parent = find(w->parent))
            return SendMessage(parent->handle, msg, wp, lp);
        return 0;
    }
    return 0;
}
