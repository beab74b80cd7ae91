// The standard control classes: "BUTTON", "STATIC" and "EDIT".
#pragma once

#include <cstddef>
#include <string_view>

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
// The edit box read and changed from outside, as edit_view.h says; false, or
// 0, for any other window. Offsets are bytes of the text.
bool edit_character_box(HWND edit, size_t index, RECT& client);
size_t edit_index_at(HWND edit, POINT client);
bool edit_replace(HWND edit, size_t from, size_t to, std::string_view utf8);
// Where a character of a label (by byte offset) is drawn, from its layout.
bool static_character_box(HWND label, size_t index, RECT& client);
} // namespace winsys
