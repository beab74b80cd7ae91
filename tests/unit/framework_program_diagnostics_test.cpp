// The diagnostic configuration watching the real program: with the trace
// channel open, a normal run from start to close writes nothing at all, and
// a window object the run leaves behind is reported at exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/copy_app.h"
#include "frame/resource.h"
#include "framework/diagnostics_objects.h"
#include "framework/diagnostics_trace.h"
#include "tests/unit/headless_session.h"

namespace {

using testing_support::run_program;

void click_control(winsys::HeadlessDisplay& d, int id)
{
    RECT r;
    GetWindowRect(GetDlgItem(theApp.m_pMainWnd->GetSafeHwnd(), id), &r);
    d.click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

void close_window(winsys::HeadlessDisplay& d)
{
    d.request_close(d.first_top_level());
}

class ProgramDiagnostics : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!corda::diagnostics_built)
            GTEST_SKIP() << "built without diagnostics";
        if (corda::tracer_attached())
            GTEST_SKIP() << "a tracer is attached";
        m_dir = std::filesystem::path(::testing::TempDir()) /
                ("corda-program-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        setenv("XDG_CONFIG_HOME", m_dir.c_str(), 1); // no corda.ini: the defaults
        setenv("CORDA_TRACE", "1", 1);
    }
    void TearDown() override
    {
        unsetenv("CORDA_TRACE");
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir);
    }

private:
    std::filesystem::path m_dir;
};

TEST_F(ProgramDiagnostics, ANormalRunWritesNothingEvenWithTheChannelOpen)
{
    auto r = run_program({
        [](winsys::HeadlessDisplay& d) { click_control(d, IDC_EDIT); },
        [](winsys::HeadlessDisplay& d) { d.type("hello"); },
        [](winsys::HeadlessDisplay& d) { click_control(d, IDC_COPY_BUTTON); },
        [](winsys::HeadlessDisplay& d) { click_control(d, IDC_LABEL); },
        close_window,
    });
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.stderr_text, "");
    EXPECT_TRUE(corda::live_objects().empty());
}

TEST_F(ProgramDiagnostics, AWindowObjectLeftBehindIsReportedAtExit)
{
    CStatic* leaked = nullptr;
    int line = 0;
    auto r = run_program({
        [&](winsys::HeadlessDisplay& d) {
            leaked = new CStatic; // its window goes with the frame; the object stays
            line = __LINE__ - 1;
            leaked->Create("leak", WS_CHILD | WS_VISIBLE, RECT{0, 150, 50, 170}, theApp.m_pMainWnd,
                           2000);
            close_window(d); // a step must give the display something to do
        },
    });
    ASSERT_NE(leaked, nullptr);
    std::ostringstream address;
    address << static_cast<const void*>(leaked);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.stderr_text, "corda: 1 framework object still allocated:\ncorda:   CStatic at " +
                                 address.str() + ", created at " + __FILE__ + ":" +
                                 std::to_string(line) + "\n");
    EXPECT_EQ(leaked->GetSafeHwnd(), nullptr);
    delete leaked;
}

} // namespace
