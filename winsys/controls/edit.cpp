// The single-line edit box's window procedure. The box is a text model
// (edit_model.h: text, selection, undo, the one replace) shown by a view
// (edit_view.h: drawing, caret, mouse, keys), both in the window's control
// slot; the text itself is the window's own, so WM_GETTEXT, WM_SETTEXT and
// WM_GETTEXTLENGTH are default processing, as for any window.
#include <memory>
#include <utility>

#include "winsys/controls/controls.h"
#include "winsys/controls/edit_view.h"

namespace winsys {

EditModel* edit_model(HWND hwnd)
{
    EditView* view = control_state<EditView>(hwnd);
    return view ? &view->model() : nullptr;
}

bool edit_character_box(HWND hwnd, size_t index, RECT& client)
{
    EditView* view = control_state<EditView>(hwnd);
    if (view)
        client = view->character_box(index);
    return view != nullptr;
}

size_t edit_index_at(HWND hwnd, POINT client)
{
    EditView* view = control_state<EditView>(hwnd);
    return view ? view->index_at_point(client) : 0;
}

bool edit_replace(HWND hwnd, size_t from, size_t to, std::string_view utf8)
{
    EditView* view = control_state<EditView>(hwnd);
    if (view)
        view->replace_range(from, to, utf8);
    return view != nullptr;
}

LRESULT edit_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_NCCREATE) {
        Window* w = find(hwnd);
        if (!w)
            return FALSE;
        // The text it is created with goes in like any other: cleaned and cut.
        std::string initial = std::exchange(w->text, {});
        auto view = std::make_unique<EditView>(hwnd, w->text);
        view->start_with(initial);
        w->control = std::move(view);
        return TRUE;
    }
    EditView* box = control_state<EditView>(hwnd);
    if (!box)
        return DefWindowProc(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_ERASEBKGND:
        return 1; // WM_PAINT covers everything
    case WM_PAINT:
        box->paint();
        return 0;
    case WM_SETFOCUS:
        box->on_set_focus();
        return 0;
    case WM_KILLFOCUS:
        box->on_kill_focus();
        return 0;
    case WM_LBUTTONDOWN:
        box->on_button_down(lp, wp & MK_SHIFT);
        return 0;
    case WM_LBUTTONDBLCLK:
        box->on_double_click(lp);
        return 0;
    case WM_MOUSEMOVE:
        box->on_mouse_move(lp);
        return 0;
    case WM_LBUTTONUP:
        box->on_button_up();
        return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        box->on_middle_click(lp);
        return 0;
    case WM_RBUTTONDOWN:
        box->on_right_button_down();
        return 0;
    case WM_CONTEXTMENU:
        box->context_menu(lp);
        return 0;
    case WM_CAPTURECHANGED:
        box->on_capture_changed();
        return 0;
    case WM_KEYDOWN:
        box->on_key(wp);
        return 0;
    case WM_SYSKEYDOWN:
        if (box->on_sys_key(wp, lp))
            return 0;
        break;
    case WM_CHAR:
        box->on_char(static_cast<char32_t>(wp));
        return 0;
    case WM_IME_COMPOSITION:
        box->on_composition(wp, lp);
        return 0;
    case WM_TEXTCOMMIT:
        box->on_text_commit(lp);
        return TRUE;
    case WM_CLIPBOARDTEXT:
        box->on_clipboard_text(wp, lp);
        return 0;
    case WM_SIZE:
        box->update_caret();
        return 0;
    case WM_DPICHANGED_AFTERPARENT:
        box->rescaled();
        return 0;
    case WM_SETTINGCHANGE:
        box->on_settings_changed();
        return 0;
    case WM_COPY:
        box->copy();
        return 0;
    case WM_CUT:
        box->cut();
        return 0;
    case WM_PASTE:
        box->paste(Selection::clipboard);
        return 0;
    case WM_CLEAR:
        box->clear();
        return 0;
    case WM_UNDO:
    case EM_UNDO:
        return box->undo();
    case EM_CANUNDO:
        return box->model().can_undo();
    case EM_EMPTYUNDOBUFFER:
        box->model().clear_undo();
        return 0;
    case EM_GETSEL:
        return box->get_selection(wp, lp);
    case EM_SETSEL:
        box->select(static_cast<long>(static_cast<std::intptr_t>(wp)), static_cast<long>(lp));
        return 0;
    case EM_REPLACESEL: // wParam says whether the replacement can be undone
        box->replace_selection(lp ? reinterpret_cast<const char*>(lp) : "", wp != 0);
        return 0;
    case EM_GETRECT:
        if (lp)
            *reinterpret_cast<RECT*>(lp) = box->formatting_rect();
        return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

} // namespace winsys
