// The framework tests' application object, test frame and fixtures.
#include "tests/unit/framework_test_support.h"

#include "tests/unit/headless_session.h"

namespace framework_test {

// One application object serves the whole test executable, and the fixture gives each test a new
// headless display with a recording window class registered on it. The object and the message
// record outlive a test, so the fixture resets the main window pointer and empties the record; the
// application's command counters keep their values.
TestApp test_app;
std::vector<MSG> foreign_messages;

BEGIN_MESSAGE_MAP(TestApp, CWinApp)
    ON_COMMAND(app_command, &TestApp::OnAppCommand)
    ON_COMMAND(frame_command, &TestApp::OnFrameCommandInApp)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(TestFrame, CFrameWnd)
    ON_COMMAND(frame_command, &TestFrame::OnFrameCommand)
END_MESSAGE_MAP()

namespace {
LRESULT foreign_procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG m;
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    foreign_messages.push_back(m);
    return DefWindowProc(hwnd, message, wParam, lParam);
}
} // namespace

void WindowTest::SetUp()
{
    auto display = std::make_unique<winsys::HeadlessDisplay>();
    // The raw pointer is taken before the move, because ownership passes to install_display while
    // display() still has to reach the object.
    m_display = display.get();
    winsys::install_display(std::move(display));
    foreign_messages.clear();
    WNDCLASS wc;
    wc.lpfnWndProc = foreign_procedure;
    wc.lpszClassName = "TestControl";
    ASSERT_TRUE(RegisterClass(&wc));
    test_app.m_pMainWnd = nullptr;
}

void WindowTest::TearDown()
{
    // An observer left behind by a failed ASSERT could refer to locals of a finished test, so it
    // is removed before the display closes.
    winsys::set_message_observer({});
    winsys::fail_window_creation(0);
    winsys::close_display();
    corda::detach_all_windows();
    test_app.m_pMainWnd = nullptr;
}

void WindowTest::pump()
{
    testing_support::pump();
}

RunResult run_main(std::vector<std::function<void(winsys::HeadlessDisplay&)>> steps,
                   std::vector<std::string> args)
{
    auto result = testing_support::run_program(std::move(steps), std::move(args));
    return {result.exit_code, result.stderr_text};
}

} // namespace framework_test
