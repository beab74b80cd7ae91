// The window system's programming interface: window classes, windows,
// messages, focus, capture, painting, timers, the caret and the clipboard, in
// the classic shape; with them the accessibility bridge's start, where the
// displays' notes go, and outside text quoted for messages. The framework is
// written against this header alone; the display underneath is chosen once,
// by winsys::open_display.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "winsys/boundary/display_note.h"
#include "winsys/constants.h"
#include "winsys/show_commands.h"
#include "winsys/text/message_text.h"
#include "winsys/types.h"

namespace winsys {
enum class Selection;

// Opens the display WINSYS_DISPLAY names, or when it names none the first of
// this build's displays that opens (X11 on $DISPLAY; the headless one only
// when named), unless one is open already. On failure returns false and sets
// error to one line naming what was tried and why each did not open.
bool open_display(std::string& error);
// The accessibility bridge: the program's windows and controls on the
// AT-SPI2 accessibility bus, for screen readers. The bridge itself, with
// GDBus, is a module of its own (velmora-a11y.so), loaded only once the
// desktop's accessibility switch (org.a11y.Status) is on, as a light probe
// of the session bus finds when the loop is first idle after the first
// paint; so a desktop without a screen reader runs nothing of gio. The
// module joins the accessibility bus while the switch stays on.
//
// Why accessibility is not there, for a trace: a missing or unusable module.
using AccessibilityNote = void (*)(char const* why);
// Call once a display is open. Ends by itself when the display closes.
// note, when given, hears at most once per display why the bridge could not
// be had; the program then runs on without it.
void start_accessibility(AccessibilityNote note = nullptr);

// Destroys what is left and closes the display.
void close_display();

// The program's name, for the desktop (the instance and class of its
// top-levels) and for messages: the executable's file name without directory
// and extension. It comes from the path given to set_program_path (the
// framework's entry passes argv[0]), else from the running executable.
void set_program_path(std::string_view path);
std::string const& program_name();
// The rule: "/usr/bin/velmora.bin" gives "velmora"; ".hidden" stays itself.
std::string program_name_from_path(std::string_view path);

// The start-up show command from WINSYS_SHOW (SW_SHOWDEFAULT when unset).
// An unknown value gets a one-line warning on stderr and the default.
int startup_show_command();
// Parses one WINSYS_SHOW value; -1 when it is not one.
int parse_show_command(std::string const&);

// The process's clipboard as the window system sees it. Asking for text is
// never blocking: the answer is posted to the requestor as
// WM_CLIPBOARDTEXT with lParam pointing to a std::string (valid during
// dispatch); LOWORD(wParam) is 1 when text arrived and 0 when nothing could be
// had, HIWORD(wParam) the Selection it answers. max_bytes is the most the
// requestor can use: the text holds no more (cut at a character boundary),
// and no more than that is read of a larger selection.
void set_selection_text(Selection, std::string utf8);
void request_selection_text(HWND requestor, Selection, size_t max_bytes);
} // namespace winsys

// A winsys message: the answer to request_selection_text.
constexpr UINT WM_CLIPBOARDTEXT = 0x03A0;
// A winsys message: text an input method committed, lParam pointing to a
// std::string (valid during the call). A window that takes it returns TRUE;
// otherwise the text comes as WM_CHAR, one per code point.
constexpr UINT WM_TEXTCOMMIT = 0x03A1;

// Window classes.
BOOL RegisterClass(const WNDCLASS*);
BOOL GetClassInfo(HINSTANCE, const char* class_name, WNDCLASS* out);
int GetClassName(HWND, char* buffer, int size);

// Windows.
HWND CreateWindowEx(DWORD ex_style, const char* class_name, const char* window_name, DWORD style,
                    int x, int y, int width, int height, HWND parent, HMENU menu_or_id,
                    HINSTANCE instance, void* param);
BOOL DestroyWindow(HWND);
BOOL IsWindow(HWND);
BOOL IsChild(HWND parent, HWND);
HWND GetParent(HWND);
int GetDlgCtrlID(HWND);
HWND GetDlgItem(HWND parent, int id);
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_CHILD = 5;
HWND GetWindow(HWND, UINT relation);

constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;
using LONG_PTR = std::intptr_t;
LONG_PTR GetWindowLongPtr(HWND, int index);
LONG_PTR SetWindowLongPtr(HWND, int index, LONG_PTR value); // returns the old value

// Messages.
LRESULT SendMessage(HWND, UINT, WPARAM, LPARAM);
BOOL PostMessage(HWND, UINT, WPARAM, LPARAM);
void PostQuitMessage(int exit_code);
// Waits for the next message; 0 for WM_QUIT, -1 when the display is gone.
BOOL GetMessage(MSG*, HWND, UINT filter_min, UINT filter_max);
// Takes a message if one is ready, without waiting (PM_REMOVE is implied).
constexpr UINT PM_REMOVE = 0x0001;
BOOL PeekMessage(MSG*, HWND, UINT filter_min, UINT filter_max, UINT remove);
BOOL TranslateMessage(const MSG*);
LRESULT DispatchMessage(const MSG*);
LRESULT DefWindowProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CallWindowProc(WNDPROC, HWND, UINT, WPARAM, LPARAM);
DWORD GetMessageTime();
POINT GetMessagePos();

// Showing, geometry, text.
BOOL ShowWindow(HWND, int show_command);
BOOL IsWindowVisible(HWND);
BOOL IsIconic(HWND);
BOOL IsZoomed(HWND);
BOOL EnableWindow(HWND, BOOL enable);
BOOL IsWindowEnabled(HWND);
BOOL GetWindowRect(HWND, RECT*); // screen coordinates
BOOL GetClientRect(HWND, RECT*);
BOOL ClientToScreen(HWND, POINT*);
BOOL ScreenToClient(HWND, POINT*);
BOOL MoveWindow(HWND, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND, HWND insert_after, int x, int y, int cx, int cy, UINT flags);
int GetWindowText(HWND, char* buffer, int size); // UTF-8 bytes, NUL-terminated
int GetWindowTextLength(HWND);
BOOL SetWindowText(HWND, const char* utf8);

// Focus, activation, capture, keyboard state.
HWND SetFocus(HWND);
HWND GetFocus();
HWND GetActiveWindow();
HWND SetCapture(HWND);
BOOL ReleaseCapture();
HWND GetCapture();
short GetKeyState(int virtual_key);

// Painting.
BOOL InvalidateRect(HWND, const RECT*, BOOL erase);
BOOL UpdateWindow(HWND);
_cairo* BeginPaint(HWND, PAINTSTRUCT*);
BOOL EndPaint(HWND, const PAINTSTRUCT*);
// Fills rect with a brush from GetSysColorBrush or (HBRUSH)(COLOR_x + 1).
int FillRect(_cairo*, const RECT*, HBRUSH);

// Timers: WM_TIMER with wParam = id, posted when due.
UINT_PTR SetTimer(HWND, UINT_PTR id, UINT elapse_ms, void* unused);
BOOL KillTimer(HWND, UINT_PTR id);

// The caret: one per thread, owned by the focus window, blinking on its own.
BOOL CreateCaret(HWND, int width, int height);
BOOL DestroyCaret();
BOOL SetCaretPos(int x, int y);
BOOL ShowCaret(HWND);
BOOL HideCaret(HWND);

// System colours, metrics, cursors and icons.
COLORREF GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);
int GetSystemMetrics(int index);
HCURSOR LoadCursor(HINSTANCE, HCURSOR standard_id);
HICON LoadIcon(HINSTANCE, HICON standard_id);
HCURSOR SetCursor(HCURSOR);

// ---- Popup menus (winsys/menu.cpp) ----
// A menu is a list of items. TrackPopupMenu shows it in a popup top-level at
// a point on the screen and runs its own message loop, holding the pointer
// and the keyboard, until an item is chosen or the menu is dismissed (Escape,
// a click outside it, the owner losing activation, WM_QUIT, the display gone).
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU);
// In text, "&" marks the next character as the item's mnemonic; "&&" is "&".
BOOL AppendMenu(HMENU, UINT flags, UINT_PTR id, const char* text);
int GetMenuItemCount(HMENU);
// MF_GRAYED, MF_DISABLED and MF_SEPARATOR of an item; (UINT)-1 when there is none.
UINT GetMenuState(HMENU, UINT item, UINT flags);
// An item's text as AppendMenu took it, its mnemonic marked with "&" ("&&" for
// "&"), cut to fit max bytes with its terminating zero at a character's end;
// the length written, or without a buffer the whole length. 0 when there is no
// such item.
int GetMenuString(HMENU, UINT item, char* text, int max, UINT flags);
// Sends WM_INITMENUPOPUP to owner first. With TPM_RETURNCMD returns the chosen
// item's id (0 for none); otherwise posts WM_COMMAND with it to owner.
BOOL TrackPopupMenu(HMENU, UINT flags, int x, int y, int reserved, HWND owner, const RECT* unused);
// ---- End of popup menus ----
