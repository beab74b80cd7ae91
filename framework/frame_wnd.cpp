// CFrameWnd: the default frame class, creation, closing, and the frame
// object's end, which follows its window's.
#include "framework/frame_wnd.h"

#include "framework/diagnostics_objects.h"
#include "framework/win_app.h"

namespace corda {

const char* register_frame_class()
{
    // Classes belong to the display, so each display gets its own.
    WNDCLASS existing;
    // A second frame on the same display finds the class here and registers nothing. If another
    // procedure holds the name, the result is null and PreCreateWindow refuses the creation.
    if (::GetClassInfo(nullptr, frame_class_name, &existing))
        return existing.lpfnWndProc == &window_procedure ? frame_class_name : nullptr;
    WNDCLASS wc;
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = &window_procedure;
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    // A class background may be a system colour index plus one in place of a brush, so that index
    // 0 is not taken for a null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_WINDOW + 1));
    wc.hIcon = ::LoadIcon(nullptr, IDI_APPLICATION);
    wc.lpszClassName = frame_class_name;
    if (!::RegisterClass(&wc)) {
        CORDA_TRACE(trace_always, "could not register the frame class \"%s\"", frame_class_name);
        return nullptr;
    }
    return frame_class_name;
}

} // namespace corda

CFrameWnd::CFrameWnd(corda::CreationSite where) : CWnd(where) {}

CFrameWnd::~CFrameWnd() = default;

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

BOOL CFrameWnd::Create(const char* class_name, const char* window_name, DWORD style,
                       const RECT& rect, CWnd* parent, const char* menu_name, DWORD ex_style,
                       CCreateContext* context)
{
    HWND parent_hwnd = nullptr;
    if (parent) {
        parent_hwnd = parent->GetSafeHwnd();
        if (!parent_hwnd) {
            CORDA_TRACE(corda::trace_always, "cannot create a frame: its owner %s has no window",
                        corda::class_name(parent).c_str());
            return FALSE;
        }
    }
    if (menu_name)
        CORDA_TRACE(corda::trace_always, "menu \"%s\" ignored: frames have no menus", menu_name);

    // rectDefault's width would overflow: it stands for "choose for me".
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT, width = CW_USEDEFAULT, height = CW_USEDEFAULT;
    // A rect of {10, 20, 330, 260} becomes position 10, 20 and size 320 by 240; rectDefault leaves
    // all four values at CW_USEDEFAULT.
    if (rect != rectDefault) {
        x = rect.left;
        y = rect.top;
        width = rect.width();
        height = rect.height();
    }
    return CreateEx(ex_style, class_name, window_name, style, x, y, width, height, parent_hwnd,
                    nullptr, context);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    // A class named by the caller is kept. An override that still wants the default class and the
    // client edge must call this version.
    if (!cs.lpszClass) {
        cs.lpszClass = corda::register_frame_class();
        if (!cs.lpszClass)
            return FALSE;
    }
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    return TRUE;
}

BOOL CFrameWnd::OnCmdMsg(UINT id, int code)
{
    if (CWnd::OnCmdMsg(id, code))
        return TRUE; // the handler may have deleted this frame
    CWinApp* app = corda::app();
    // The application is the last stop; FALSE from here lets CWnd::OnCommand trace the command as
    // unhandled.
    return app && app->OnCmdMsg(id, code);
}

void CFrameWnd::OnClose()
{
    ShowWindow(SW_HIDE);
    // The path runs through WM_NCDESTROY and CWnd::OnNcDestroy to PostNcDestroy, all before the
    // call returns, so no member may be used after it.
    DestroyWindow(); // deletes this object
}

void CFrameWnd::PostNcDestroy()
{
    // OnNcDestroy has already detached the window, so the destructor finds no handle to destroy
    // again. A failed creation skips this call, which leaves the object to the caller.
    delete this;
}
