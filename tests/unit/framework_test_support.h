// What the framework's tests share: the test executable's application
// object, a frame with a small message map that counts what reaches it,
// and a fixture that gives each test a fresh headless display with a
// foreign window class that records the messages its procedure sees.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/framework.h"
#include "winsys/core/testing.h"
#include "winsys/headless/headless_display.h"

namespace framework_test {

constexpr UINT app_command = 77;      // only the application maps it
constexpr UINT frame_command = 76;    // the frame maps it, and so does the application
constexpr UINT unmapped_command = 75; // nobody does
constexpr RECT frame_rect{20, 20, 320, 260};

class TestApp : public CWinApp {
public:
    TestApp() : CWinApp(nullptr) {}
    // Stands in for the program's InitInstance; the base's when empty.
    std::function<BOOL(TestApp&)> init;
    int app_commands = 0;
    int app_frame_commands = 0;

    BOOL InitInstance() override { return init ? init(*this) : CWinApp::InitInstance(); }

protected:
    void OnAppCommand() { ++app_commands; }
    void OnFrameCommandInApp() { ++app_frame_commands; }
    DECLARE_MESSAGE_MAP()
};

extern TestApp test_app;

class TestFrame : public CFrameWnd {
public:
    static inline int deleted = 0; // frames destroyed so far
    int frame_commands = 0;
    ~TestFrame() override { ++deleted; }

protected:
    void OnFrameCommand() { ++frame_commands; }
    DECLARE_MESSAGE_MAP()
};

// Messages that reached the procedure of the "TestControl" class.
extern std::vector<MSG> foreign_messages;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    winsys::HeadlessDisplay& display() { return *m_display; }
    // Runs the queue until nothing is left, as the message loop would.
    static void pump();

private:
    winsys::HeadlessDisplay* m_display = nullptr;
};

// Runs corda_main on a fresh headless display. Each step runs when the
// program is idle; after the last one the display goes away.
struct RunResult {
    int exit_code = -1;
    std::string stderr_text;
};
RunResult run_main(std::vector<std::function<void(winsys::HeadlessDisplay&)>> steps,
                   std::vector<std::string> args = {"/usr/local/bin/frametest.bin"});

} // namespace framework_test
