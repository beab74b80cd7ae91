// The framework built without its diagnostic configuration: whatever the
// settings file and the environment ask for, nothing is traced, nothing is
// recorded and nothing is reported.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "framework/diagnostics_objects.h"
#include "framework/diagnostics_settings.h"
#include "framework/framework.h"
#include "tests/unit/framework_test_support.h"

using namespace framework_test;

static_assert(!corda::diagnostics_built,
              "this test runs against the framework without diagnostics");

namespace {

TEST_F(WindowTest, WithoutDiagnosticsNothingIsTracedRecordedOrReported)
{
    auto dir =
        std::filesystem::path(::testing::TempDir()) / ("corda-off-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "corda.ini")
        << "[Diagnostics]\nTraceEnabled=1\nTraceFlags=0xffffffff\nbad\n";
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    setenv("CORDA_TRACE", "1", 1);

    ::testing::internal::CaptureStderr();
    corda::start_diagnostics();
    CStatic orphan;
    orphan.SetWindowText("x"); // would be traced
    auto* leak = new CStatic;  // would be reported
    auto* frame = new TestFrame;
    ASSERT_TRUE(frame->Create(nullptr, "f", WS_OVERLAPPEDWINDOW, RECT{0, 0, 100, 100}));
    frame->ShowWindow(SW_SHOW);
    SendMessage(frame->m_hWnd, WM_COMMAND, MAKEWPARAM(unmapped_command, 0), 0);
    frame->DestroyWindow();
    corda::report_live_objects();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(corda::live_objects().empty());

    delete leak;
    unsetenv("CORDA_TRACE");
    std::filesystem::remove_all(dir);
}

} // namespace
