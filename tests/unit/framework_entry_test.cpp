// The framework's entry, run whole and repeatedly in one process: the
// application's start-up facts, the normal end with the quit code, and the
// failure paths with their one line on stderr and a non-zero exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "framework/entry.h"
#include "framework/framework.h"
#include "tests/unit/framework_test_support.h"

using namespace framework_test;

namespace {

// Used as a step of run_main: closing the main window is what brings a run to its normal end with
// exit code 0.
void close_main_window(winsys::HeadlessDisplay& d)
{
    d.request_close(d.first_top_level());
}

// The InitInstance of a program: a frame as the main window, shown.
BOOL make_main_frame(TestApp& app)
{
    auto* frame = new TestFrame;
    if (!frame->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW, RECT{25, 25, 310, 255})) {
        // A frame whose Create failed is still the caller's to delete. m_pMainWnd stays null, and
        // FALSE makes the entry end the run.
        delete frame;
        return FALSE;
    }
    app.m_pMainWnd = frame;
    frame->ShowWindow(app.m_nCmdShow);
    return TRUE;
}

// Counts newlines, so a last line without one is not counted. A result of 1 thus also shows that
// the message ends its line.
int lines(std::string const& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class EntryTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // test_app outlives the test, while init often holds a lambda that refers to the test's
        // locals. Left in place, it could be called after they are gone.
        test_app.init = nullptr;
        unsetenv("WINSYS_SHOW");
    }
};

TEST_F(EntryTest, RunsTheApplicationToTheQuitCodeAgainAndAgain)
{
    // All runs share the one test_app, so anything a run leaves behind shows up in the next.
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        int deleted_before = TestFrame::deleted;
        std::string name, command_line;
        test_app.init = [&](TestApp& app) {
            name = app.m_pszAppName;
            command_line = app.m_lpCmdLine;
            // From the second run on, this shows that the previous main window was cleared.
            EXPECT_EQ(app.m_pMainWnd, nullptr);
            return make_main_frame(app);
        };
        RunResult r =
            run_main({close_main_window}, {"/usr/local/bin/frametest.bin", "-x", "two words"});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.stderr_text, "");
        EXPECT_EQ(name, "frametest");
        // The arguments are joined by single spaces without quotes, and the program's own path is
        // left out.
        EXPECT_EQ(command_line, "-x two words");
        // Nothing here deletes the frame after a successful Create: it goes when its window is
        // closed, exactly once per run.
        EXPECT_EQ(TestFrame::deleted, deleted_before + 1);
        EXPECT_EQ(test_app.m_pMainWnd, nullptr);
    }
}

TEST_F(EntryTest, HandsTheStartUpShowStateToTheApplication)
{
    struct Case {
        const char* name;
        const char* env; // null: unset
        int expected;
    } const cases[] = {
        {"unset", nullptr, SW_SHOWDEFAULT},
        {"minimized", "minimized", SW_SHOWMINIMIZED},
        {"number", "3", SW_SHOWMAXIMIZED},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A number is taken as the show value itself, so "3" arrives as SW_SHOWMAXIMIZED.
        if (c.env)
            setenv("WINSYS_SHOW", c.env, 1);
        else
            unsetenv("WINSYS_SHOW");
        // Not one of the expected values, so it gives away an init that never ran.
        int show = -1;
        test_app.init = [&](TestApp& app) {
            show = app.m_nCmdShow;
            return make_main_frame(app);
        };
        RunResult r = run_main({close_main_window});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(show, c.expected);
    }
}

TEST_F(EntryTest, FailuresEndWithOneLineNamedAfterTheApplicationAndExitCodeOne)
{
    struct Case {
        const char* name;
        std::function<BOOL(TestApp&)> init;
        int fail_creation; // 0: none
        // Empty in all four cases, so nothing asks a window to close. Where InitInstance succeeds,
        // the run ends by losing the display.
        std::vector<std::function<void(winsys::HeadlessDisplay&)>> steps;
        const char* message;
    } const cases[] = {
        {"InitInstance returns FALSE",
         [](TestApp&) { return FALSE; },
         0,
         {},
         "frametest: could not create the main window\n"},
        {"the main window cannot be created",
         make_main_frame,
         1,
         {},
         "frametest: could not create the main window\n"},
        {"the display goes away while running",
         make_main_frame,
         0,
         {},
         "frametest: lost the connection to the display\n"},
        {"a main window left when InitInstance fails is destroyed",
         [](TestApp& app) {
             make_main_frame(app);
             return FALSE;
         },
         0,
         {},
         "frametest: could not create the main window\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        int deleted_before = TestFrame::deleted;
        bool made_frame = false;
        test_app.init = [&](TestApp& app) {
            // Set up right before the frame is made, so that the failure meets the main window.
            if (c.fail_creation)
                winsys::fail_window_creation(c.fail_creation);
            BOOL ok = c.init(app);
            // Noted here because m_pMainWnd is null again once run_main has returned.
            made_frame = app.m_pMainWnd != nullptr;
            return ok;
        };
        RunResult r = run_main(c.steps);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.stderr_text, c.message);
        EXPECT_EQ(lines(r.stderr_text), 1);
        if (made_frame) {
            EXPECT_EQ(TestFrame::deleted, deleted_before + 1); // nothing left behind
        }
        EXPECT_EQ(test_app.m_pMainWnd, nullptr);
    }
    // And the next run is a normal one again.
    test_app.init = make_main_frame;
    // Neither the failed creation nor the lost display may carry over into a later run.
    EXPECT_EQ(run_main({close_main_window}).exit_code, 0);
}

TEST_F(EntryTest, NoDisplayIsOneLineAndExitCodeOne)
{
    // No display installed, and none to open.
    std::string saved_display = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    unsetenv("WINSYS_DISPLAY");
    bool init_ran = false;
    // The assignment yields true, so init would succeed if called. The failure has to come before
    // it.
    test_app.init = [&](TestApp&) { return init_ran = true; };
    // argv needs writable characters, so the path lives in a std::string, and the list ends with a
    // null pointer as it does for main.
    std::string arg0 = "./tool";
    char* argv[] = {arg0.data(), nullptr};
    ::testing::internal::CaptureStderr();
    int code = corda_main(1, argv);
    std::string err = ::testing::internal::GetCapturedStderr();
    // A DISPLAY that was unset was saved as empty text, and it stays unset instead of becoming an
    // empty value.
    if (!saved_display.empty())
        setenv("DISPLAY", saved_display.c_str(), 1);
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(init_ran);
    EXPECT_EQ(lines(err), 1);
    // rfind from position 0 can match only at the very start, so 0 means the line begins with the
    // name taken from "./tool".
    EXPECT_EQ(err.rfind("tool: ", 0), 0u) << err;
}

TEST_F(EntryTest, TheApplicationTheDesktopAndTheMessagesShareOneName)
{
    setenv("WINSYS_SHOW", "sideways", 1); // for a warning that names the program
    std::string app_name, instance, window_class;
    test_app.init = [&](TestApp& app) {
        app_name = app.m_pszAppName;
        return make_main_frame(app);
    };
    RunResult r = run_main({[&](winsys::HeadlessDisplay& d) {
                               // The names are read before the close request, while the top-level
                               // window is still there to ask.
                               auto const* top = d.top_level(d.first_top_level());
                               instance = top->request.app_name;
                               window_class = top->request.app_class;
                               close_main_window(d);
                           }},
                           {"/opt/tools/viewer.bin"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(app_name, "viewer");
    EXPECT_EQ(instance, "viewer");
    // The window class is the same name with its first letter in upper case.
    EXPECT_EQ(window_class, "Viewer");
    EXPECT_EQ(r.stderr_text.rfind("viewer: ", 0), 0u) << r.stderr_text;
    EXPECT_EQ(lines(r.stderr_text), 1);
}

TEST(AppName, IsTheExecutablesFileNameWithoutDirectoryAndExtension)
{
    struct Case {
        const char* path;
        const char* name;
    } const cases[] = {
        {"velmora", "velmora"},
        {"/usr/bin/velmora", "velmora"},
        {"./build/velmora.exe", "velmora"},
        {"/opt/v1.2/tool", "tool"},
        {"archive.tar.gz", "archive.tar"},
        {".hidden", ".hidden"},
        {"/path/to/", ""},
        {"", ""},
    };
    // Only the last dot of the file name starts an extension, so "archive.tar.gz" keeps ".tar".
    // The dot in "/opt/v1.2/tool" belongs to a directory, and a leading dot as in ".hidden" does
    // not count.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(corda::app_name_from_path(c.path), c.name);
    }
}

} // namespace
