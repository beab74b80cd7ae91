// CWnd: a C++ object attached to a window of the window system. Windows of
// the framework's own classes run the framework's window procedure from
// their first message on; windows of other classes (the standard controls)
// are subclassed as soon as CreateWindowEx returns, keeping their class's
// procedure for default processing. Every operation on an object without a
// window is a harmless no-op.
#pragma once

#include "framework/cmd_target.h"
#include "framework/cstring.h"
#include "winsys/api.h"

struct CCreateContext;
class CWnd;

namespace corda {
// The window procedure of every window class of the framework.
LRESULT window_procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// End of a run: the display took every window with it; objects still
// attached become objects without a window.
void detach_all_windows();
} // namespace corda

class CWnd : public CCmdTarget {
public:
    CWnd(corda::CreationSite where = corda::CreationSite::current());
    // Destroys a window that is still attached.
    ~CWnd() override;

    HWND m_hWnd = nullptr;

    HWND GetSafeHwnd() const { return m_hWnd; }
    // The object attached to hwnd, or null.
    static CWnd* FromHandlePermanent(HWND hwnd);

    // Creates a window of class_name (a child when parent is given). A parent
    // object without a window makes creation fail.
    BOOL Create(const char* class_name, const char* window_name, DWORD style, const RECT& rect,
                CWnd* parent, UINT id, CCreateContext* context = nullptr);
    BOOL CreateEx(DWORD ex_style, const char* class_name, const char* window_name, DWORD style,
                  const RECT& rect, CWnd* parent, UINT id, void* param = nullptr);
    BOOL CreateEx(DWORD ex_style, const char* class_name, const char* window_name, DWORD style,
                  int x, int y, int width, int height, HWND parent, HMENU menu_or_id,
                  void* param = nullptr);
    // After a successful call the object may be gone (a frame deletes itself).
    virtual BOOL DestroyWindow();

    BOOL Attach(HWND hwnd);
    HWND Detach();

    BOOL ShowWindow(int show_command);
    BOOL IsWindowVisible() const;
    // The whole text: asks its length, sizes the buffer, reads, and keeps
    // what was actually read.
    void GetWindowText(CString& text) const;
    int GetWindowText(char* buffer, int size) const;
    int GetWindowTextLength() const;
    void SetWindowText(const char* text);
    int GetDlgCtrlID() const;
    CWnd* GetParent() const;
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // TRUE when the message map handled the message; result is then set.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Called after the window is gone; the object is then detached.
    virtual void PostNcDestroy();

protected:
    void OnNcDestroy();

    DECLARE_MESSAGE_MAP()

    // The window class's own procedure, for a subclassed window.
    WNDPROC m_pfnSuper = nullptr;

private:
    friend LRESULT corda::window_procedure(HWND, UINT, WPARAM, LPARAM);
    friend void corda::detach_all_windows();

    // Diagnostics: is there a window for this operation? Traces when not.
    bool has_window(const char* operation) const;
    void attach(HWND hwnd);
    void detach();

    bool m_creating = false; // inside CreateEx, where a failed window must not run PostNcDestroy
};
