// The standard control classes: "BUTTON", "STATIC" and "EDIT".
#pragma once

#include "winsys/types.h"

namespace winsys {
class EditModel;

LRESULT button_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT static_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT edit_proc(HWND, UINT, WPARAM, LPARAM);
// Sends WM_COMMAND with a notification code to the control's parent.
void notify_parent(HWND control, UINT code);
// The text model of an edit box, for whoever follows its changes (an
// accessibility bridge); null for any other window.
EditModel* edit_model(HWND edit);
} // namespace winsys
