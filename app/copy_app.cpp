// The application object and start-up: the main window is made and shown.
#include "app/copy_app.h"

#include "frame/copy_frame.h"

CCopyApp theApp;

CCopyApp::CCopyApp() : CWinApp(nullptr) {}

CCopyApp::~CCopyApp() {}

BOOL CCopyApp::InitInstance()
{
    m_pMainWnd = new CCopyFrame;
    // A frame whose window could not be created is an object without a
    // window: dispose of it and end the program.
    if (m_pMainWnd->GetSafeHwnd() == nullptr) {
        delete m_pMainWnd;
        m_pMainWnd = nullptr;
        return FALSE;
    }
    m_pMainWnd->ShowWindow(m_nCmdShow);
    return TRUE;
}
