// CWinApp: the application object. The one instance registers itself when
// it is constructed (during static initialisation); the framework's entry
// code fills in the start-up facts, calls InitInstance, runs the message
// loop and ends with ExitInstance, and may do so more than once per process.
#pragma once

#include <string>

#include "framework/cmd_target.h"
#include "winsys/show_commands.h"
#include "winsys/types.h"

class CWnd;

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(const char* app_name = nullptr);
    ~CWinApp() override;

    // Creates the main window; FALSE ends the program. The base does nothing.
    virtual BOOL InitInstance();
    // The message loop, until the quit message or the loss of the display.
    // Returns the exit code it ended with.
    virtual int Run();
    // Returns the quit message's exit code (1 when the display was lost).
    virtual int ExitInstance();

    const char* m_pszAppName = nullptr;
    CWnd* m_pMainWnd = nullptr;
    int m_nCmdShow = SW_SHOWDEFAULT;
    const char* m_lpCmdLine = "";
    HINSTANCE m_hInstance = nullptr;

    // For the framework's entry code: the facts of one run.
    void begin_run(std::string app_name, std::string command_line, int show_command);
    bool display_lost() const { return m_display_lost; }
    // The name the application passed to the constructor, or null.
    const char* given_name() const { return m_given_name; }

    DECLARE_MESSAGE_MAP()

private:
    const char* m_given_name;
    std::string m_app_name;
    std::string m_command_line;
    int m_exit_code = 0;
    bool m_display_lost = false;
};

namespace corda {
// The application object, or null before it is constructed.
CWinApp* app();
} // namespace corda
