// The standard control classes: "BUTTON", "STATIC" and "EDIT".
#pragma once

#include "winsys/types.h"

namespace winsys {
LRESULT button_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT static_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT edit_proc(HWND, UINT, WPARAM, LPARAM);
// Sends WM_COMMAND with a notification code to the control's parent.
void notify_parent(HWND control, UINT code);
} // namespace winsys
