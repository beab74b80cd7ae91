// Registers the standard control classes when a display opens.
#include "winsys/controls/controls.h"
#include "winsys/core/internal.h"

namespace winsys {

// Passes a control's notification codes to its parent as WM_COMMAND, and registers the BUTTON,
// STATIC and EDIT window classes.
void notify_parent(HWND control, UINT code)
{
    HWND parent = GetParent(control);
    if (!parent)
        return;
    auto id = static_cast<WORD>(GetDlgCtrlID(control));
    // Returns only once the parent has handled it, so the control may be destroyed by then.
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(id, static_cast<WORD>(code)),
                reinterpret_cast<LPARAM>(control));
}

void register_standard_classes()
{
    WNDCLASS wc;
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = button_proc;
    wc.hCursor = IDC_ARROW;
    wc.lpszClassName = "BUTTON";
    RegisterClass(&wc);

    // The same wc is refilled, so fields not set again carry over: STATIC keeps BUTTON's arrow
    // cursor.
    wc.style = 0;
    wc.lpfnWndProc = static_proc;
    wc.lpszClassName = "STATIC";
    RegisterClass(&wc);

    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = edit_proc;
    wc.hCursor = IDC_IBEAM;
    wc.lpszClassName = "EDIT";
    RegisterClass(&wc);
}

} // namespace winsys
