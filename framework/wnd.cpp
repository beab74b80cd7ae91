// CWnd: creation and attaching, the framework's window procedure, message
// dispatch through the message map, and the end of a window's life.
// A frame may delete itself while one of its handlers runs, so nothing here
// touches an object after calling into a handler or PostNcDestroy.
#include "framework/wnd.h"

#include <utility>

#include "framework/diagnostics_objects.h"
#include "framework/handle_map.h"
#include "framework/win_app.h"

namespace {

// The object whose window of a framework class is being created: its window
// procedure attaches it on the window's first message, so that even
// WM_NCCREATE and WM_CREATE reach the object.
CWnd* being_created = nullptr;

HMENU id_as_menu(UINT id)
{
    // For a child window the menu parameter carries the control's identifier. The step through
    // UINT_PTR widens it to pointer size before the cast.
    return reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id));
}

bool is_paint_message(UINT message)
{
    return message == WM_PAINT || message == WM_ERASEBKGND || message == WM_NCPAINT;
}

} // namespace

namespace corda {

LRESULT window_procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    // An unknown handle is taken for the window under creation only while that object has no
    // window yet. The exchange empties the slot before any handler runs, so a window created
    // inside WM_CREATE cannot be given to the same object.
    if (!wnd && being_created && !being_created->m_hWnd) {
        wnd = std::exchange(being_created, nullptr);
        wnd->attach(hwnd);
    }
    if (!wnd) {
        CORDA_TRACE(trace_always, "message 0x%04x reached window %p, which has no object", message,
                    static_cast<void*>(hwnd));
        return ::DefWindowProc(hwnd, message, wParam, lParam);
    }
    CORDA_TRACE(is_paint_message(message) ? trace_painting : trace_messages,
                "%s %p: message 0x%04x wParam 0x%llx lParam 0x%llx", class_name(wnd).c_str(),
                static_cast<void*>(hwnd), message, static_cast<unsigned long long>(wParam),
                static_cast<unsigned long long>(lParam));
    // The handler may have deleted wnd, so only the returned value is passed on.
    return wnd->WindowProc(message, wParam, lParam);
}

void detach_all_windows()
{
    // No window is destroyed and PostNcDestroy is not called, so frames are not deleted here.
    // Clearing the handles keeps later destructors from passing DestroyWindow a handle of a
    // display that is closed.
    being_created = nullptr;
    for (CWnd* wnd : HandleMap::take_all()) {
        wnd->m_hWnd = nullptr;
        wnd->m_pfnSuper = nullptr;
    }
}

} // namespace corda

CWnd::CWnd(corda::CreationSite where) : CCmdTarget(where) {}

CWnd::~CWnd()
{
    // Virtual calls made from here on resolve to CWnd's own versions. WM_NCDESTROY therefore
    // reaches the empty PostNcDestroy, and a frame being deleted is not deleted a second time.
    if (m_hWnd) {
        CORDA_TRACE(corda::trace_windows, "%p: window destroyed with its object",
                    static_cast<void*>(m_hWnd));
        ::DestroyWindow(m_hWnd);
        // Normally WM_NCDESTROY has detached us; a window that could not be
        // destroyed must not keep pointing here.
        if (m_hWnd)
            detach();
    }
    // An object that dies before its window's first message must not stay in the slot, or
    // window_procedure would attach a dangling pointer.
    if (being_created == this)
        being_created = nullptr;
}

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_NCDESTROY()
END_MESSAGE_MAP()

CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    return corda::HandleMap::find(hwnd);
}

void CWnd::attach(HWND hwnd)
{
    // The handle and the map entry are set together and cleared together: messages find the object
    // through the map, while the methods and the destructor go by m_hWnd.
    m_hWnd = hwnd;
    corda::HandleMap::add(hwnd, this);
    CORDA_TRACE(corda::trace_windows, "%s %p: attached", corda::class_name(this).c_str(),
                static_cast<void*>(hwnd));
}

void CWnd::detach()
{
    CORDA_TRACE(corda::trace_windows, "%s %p: detached", corda::class_name(this).c_str(),
                static_cast<void*>(m_hWnd));
    // The entry goes while m_hWnd still holds its key; clearing the handle first would leave the
    // map pointing at this object.
    corda::HandleMap::remove(m_hWnd);
    m_hWnd = nullptr;
    m_pfnSuper = nullptr;
}

bool CWnd::has_window([[maybe_unused]] const char* operation) const
{
    if (!m_hWnd) {
        CORDA_TRACE(corda::trace_always, "%s on a %s without a window", operation,
                    corda::class_name(this).c_str());
        return false;
    }
    // This second test catches a handle that outlived its window, and runs only when diagnostics
    // are built in; otherwise a non-null handle is enough.
    if (corda::diagnostics_built && !::IsWindow(m_hWnd)) {
        CORDA_TRACE(corda::trace_always, "%s on a %s whose window %p was destroyed", operation,
                    corda::class_name(this).c_str(), static_cast<void*>(m_hWnd));
        return false;
    }
    return true;
}

BOOL CWnd::Create(const char* class_name, const char* window_name, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id, CCreateContext* context)
{
    return CreateEx(0, class_name, window_name, style, rect, parent, id, context);
}

BOOL CWnd::CreateEx(DWORD ex_style, const char* class_name, const char* window_name, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id, void* param)
{
    HWND parent_hwnd = nullptr;
    if (parent) {
        parent_hwnd = parent->m_hWnd;
        if (!parent_hwnd) {
            CORDA_TRACE(corda::trace_always,
                        "cannot create a %s window: its parent %s has no window",
                        class_name ? class_name : "(default)", corda::class_name(parent).c_str());
            return FALSE;
        }
    }
    return CreateEx(ex_style, class_name, window_name, style, rect.left, rect.top, rect.width(),
                    rect.height(), parent_hwnd, id_as_menu(id), param);
}

BOOL CWnd::CreateEx(DWORD ex_style, const char* class_name, const char* window_name, DWORD style,
                    int x, int y, int width, int height, HWND parent, HMENU menu_or_id, void* param)
{
    // An object holds one window at a time; a second creation would overwrite the handle and leave
    // the first window's map entry behind.
    if (m_hWnd) {
        CORDA_TRACE(corda::trace_always, "Create on a %s that already has window %p",
                    corda::class_name(this).c_str(), static_cast<void*>(m_hWnd));
        return FALSE;
    }
    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.hMenu = menu_or_id;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = window_name;
    cs.lpszClass = class_name;
    cs.dwExStyle = ex_style;
    // The structure is passed by reference, so the override's changes decide what is created.
    // Everything below must read cs, not the parameters.
    if (!PreCreateWindow(cs)) {
        CORDA_TRACE(corda::trace_always, "%s refused to create its window",
                    corda::class_name(this).c_str());
        return FALSE;
    }

    WNDCLASS wc;
    // A class whose procedure is the framework's delivers its very first message to
    // window_procedure, which attaches the object then. Any other class, or one that is not found,
    // is attached after creation.
    bool framework_class = cs.lpszClass && ::GetClassInfo(nullptr, cs.lpszClass, &wc) &&
                           wc.lpfnWndProc == &corda::window_procedure;
    // While this is set, OnNcDestroy skips PostNcDestroy. Without it a frame whose creation fails
    // halfway would delete itself, and the code after CreateWindowEx would use a dead object.
    m_creating = true;
    // Creations can nest, as when a WM_CREATE handler makes child controls. Each call saves the
    // slot and puts it back, which also clears an object that no message ever claimed.
    CWnd* outer = std::exchange(being_created, framework_class ? this : nullptr);
    HWND hwnd = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName,
                                 static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx, cs.cy,
                                 cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    being_created = outer;
    m_creating = false;

    if (!hwnd) {
        if (m_hWnd) // it got as far as its first message and is gone again
            detach();
        CORDA_TRACE(corda::trace_always, "could not create the window of a %s (class \"%s\")",
                    corda::class_name(this).c_str(), cs.lpszClass ? cs.lpszClass : "");
        return FALSE;
    }
    // For a framework class the handles are normally equal by now, as the first message attached
    // the object.
    if (m_hWnd != hwnd) {
        // A class of the window system: from now on its messages come to us
        // first, and its own procedure does the default processing.
        attach(hwnd);
        // The swap comes after attaching, so the first redirected message finds its object. A
        // framework class must not be swapped: the saved procedure would be window_procedure
        // itself, and default processing would call back into it without end.
        if (!framework_class) {
            m_pfnSuper = reinterpret_cast<WNDPROC>(::SetWindowLongPtr(
                hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&corda::window_procedure)));
        }
    }
    CORDA_TRACE(corda::trace_windows, "%s %p: created (class \"%s\")",
                corda::class_name(this).c_str(), static_cast<void*>(hwnd), cs.lpszClass);
    return TRUE;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&)
{
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    if (!has_window("DestroyWindow"))
        return FALSE;
    // A frame has deleted itself by the time this returns, so callers must not use the object
    // after a successful call.
    return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::Attach(HWND hwnd)
{
    // One object per handle and one handle per object. The window's procedure is left as it is, so
    // messages arrive here only if that is already window_procedure.
    if (m_hWnd || !hwnd || FromHandlePermanent(hwnd))
        return FALSE;
    attach(hwnd);
    return TRUE;
}

HWND CWnd::Detach()
{
    // Kept in a local because detach clears the member. The procedure is restored only while ours
    // is still installed; if someone else has replaced it since, theirs stays.
    HWND hwnd = m_hWnd;
    if (!hwnd)
        return nullptr;
    // Give a subclassed window its own procedure back, so that it keeps
    // working without us.
    if (m_pfnSuper && reinterpret_cast<WNDPROC>(::GetWindowLongPtr(hwnd, GWLP_WNDPROC)) ==
                          &corda::window_procedure)
        ::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    detach();
    return hwnd;
}

BOOL CWnd::ShowWindow(int show_command)
{
    if (!has_window("ShowWindow"))
        return FALSE;
    return ::ShowWindow(m_hWnd, show_command);
}

BOOL CWnd::IsWindowVisible() const
{
    if (!has_window("IsWindowVisible"))
        return FALSE;
    return ::IsWindowVisible(m_hWnd);
}

void CWnd::GetWindowText(CString& text) const
{
    // Emptied before the checks, so a missing window or an empty title yields an empty string, not
    // the old text.
    text.Empty();
    if (!has_window("GetWindowText"))
        return;
    int length = ::GetWindowTextLength(m_hWnd);
    if (length <= 0)
        return;
    char* buffer = text.GetBuffer(length);
    // The size counts the terminator: for "Save" the length is 4, the size passed is 5 and 4 comes
    // back. ReleaseBuffer gets the count really read, in case the text became shorter in between.
    int read = ::GetWindowText(m_hWnd, buffer, length + 1);
    text.ReleaseBuffer(read);
}

int CWnd::GetWindowText(char* buffer, int size) const
{
    // The buffer is terminated first, so it holds a valid empty string even when there is no
    // window.
    if (buffer && size > 0)
        buffer[0] = '\0';
    if (!has_window("GetWindowText"))
        return 0;
    return ::GetWindowText(m_hWnd, buffer, size);
}

int CWnd::GetWindowTextLength() const
{
    if (!has_window("GetWindowTextLength"))
        return 0;
    return ::GetWindowTextLength(m_hWnd);
}

void CWnd::SetWindowText(const char* text)
{
    if (!has_window("SetWindowText"))
        return;
    ::SetWindowText(m_hWnd, text ? text : "");
}

int CWnd::GetDlgCtrlID() const
{
    if (!has_window("GetDlgCtrlID"))
        return 0;
    return ::GetDlgCtrlID(m_hWnd);
}

CWnd* CWnd::GetParent() const
{
    if (!has_window("GetParent"))
        return nullptr;
    // The result is null as well when the parent window exists but no framework object is attached
    // to it.
    return FromHandlePermanent(::GetParent(m_hWnd));
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!has_window("SendMessage"))
        return 0;
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!has_window("PostMessage"))
        return FALSE;
    // The message is only queued here; it is handled later, when the message loop fetches it.
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // Default processing runs only when no handler was called, so the object is still alive for
    // it. After TRUE it may be gone, and only the local result is used.
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_COMMAND) {
        // An unhandled command returns FALSE and so still gets default processing.
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *result = 0;
        return TRUE;
    }
    // Window messages are entered with code 0 and range 0..0, hence the zeros. The search starts
    // at the most derived class's map, so its entry wins over a base's.
    const corda::MessageMapEntry* entry = corda::find_message_entry(GetMessageMap(), message, 0, 0);
    if (!entry || entry->signature != corda::SignatureKind::no_args)
        return FALSE;
    *result = 0;
    // The result is stored before the call, since nothing of this object may be touched once the
    // handler returns.
    corda::invoke_handler(this, *entry, 0);
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, [[maybe_unused]] LPARAM lParam)
{
    // The low word is the identifier and the high word the notification code: 0x00050064 gives id
    // 100 and code 5.
    UINT id = LOWORD(wParam);
    int code = HIWORD(wParam);
    // This call is virtual, which is how a frame extends the search to the application.
    if (OnCmdMsg(id, code))
        return TRUE;
    // A plain command (or a click) with no handler is worth a line; the
    // controls' other notifications usually have none, by design.
    CORDA_TRACE(code == 0 ? corda::trace_always : corda::trace_commands,
                "command %u (code %d) reached no handler in %s", id, code,
                corda::class_name(this).c_str());
    return FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A subclassed control must get its own original procedure, or it would lose its drawing and
    // input behaviour.
    if (m_pfnSuper)
        return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

void CWnd::OnNcDestroy()
{
    // The class's own clean-up first: a control frees its state here.
    DefWindowProc(WM_NCDESTROY, 0, 0);
    // Losing the main window ends the run: the quit message makes Run return 0, and the cleared
    // pointer keeps the entry code from destroying the window again.
    CWinApp* app = corda::app();
    if (app && app->m_pMainWnd == this) {
        ::PostQuitMessage(0);
        app->m_pMainWnd = nullptr;
    }
    // This has to follow the default processing, which needs the handle and the saved procedure,
    // and precede PostNcDestroy, which may delete the object.
    detach();
    if (!m_creating)
        PostNcDestroy();
}

// Empty by default, so an object that is a member or a local variable outlives its window;
// CFrameWnd overrides it to delete itself.
void CWnd::PostNcDestroy() {}
