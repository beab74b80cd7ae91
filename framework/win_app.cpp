// CWinApp: the one application object and the message loop.
#include "framework/win_app.h"

#include <cassert>

#include "framework/diagnostics_objects.h"
#include "winsys/api.h"

namespace {
// Constant-initialised, so the application object may register itself
// during static initialisation in any order.
CWinApp* the_app = nullptr;
} // namespace

namespace corda {
CWinApp* app()
{
    return the_app;
}
} // namespace corda

CWinApp::CWinApp(const char* app_name) : m_pszAppName(app_name), m_given_name(app_name)
{
    assert(!the_app && "one application object per process");
    if (!the_app)
        the_app = this;
    // It lives for the whole process by design: not a leak to report.
    corda::forget_object(this);
}

CWinApp::~CWinApp()
{
    if (the_app == this)
        the_app = nullptr;
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

void CWinApp::begin_run(std::string app_name, std::string command_line, int show_command)
{
    m_app_name = std::move(app_name);
    m_command_line = std::move(command_line);
    m_pszAppName = m_app_name.c_str();
    m_lpCmdLine = m_command_line.c_str();
    m_nCmdShow = show_command;
    m_pMainWnd = nullptr;
    m_exit_code = 0;
    m_display_lost = false;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::Run()
{
    MSG msg;
    for (;;) {
        BOOL got = ::GetMessage(&msg, nullptr, 0, 0);
        if (got == 0) {
            m_exit_code = static_cast<int>(msg.wParam);
            break;
        }
        if (got < 0) {
            m_display_lost = true;
            m_exit_code = 1;
            break;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
    return m_exit_code;
}

int CWinApp::ExitInstance()
{
    return m_exit_code;
}
