// The framework's diagnostic configuration: the switches read from
// corda.ini, the trace channel that opens only for a tracer or CORDA_TRACE=1,
// the lines it carries by category, and the report of objects left
// allocated.
#include <gtest/gtest.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "framework/diagnostics_objects.h"
#include "framework/diagnostics_settings.h"
#include "framework/diagnostics_trace.h"
#include "framework/framework.h"
#include "tests/unit/framework_test_support.h"

using namespace framework_test;
namespace fs = std::filesystem;

namespace {

// The empty case shows the defaults: enabled 1, flags 0. A refused value leaves its default in
// place and adds one entry to problems, so "TraceEnabled=yes" with "TraceFlags=12abc" gives 1, 0
// and two problems.
TEST(DiagnosticSettings, SwitchesFromTheTextOfTheSettingsFile)
{
    struct Case {
        const char* name;
        const char* text;
        int enabled;
        unsigned flags;
        // Unknown keys and well-formed keys of other sections are no problem. A malformed line
        // counts whichever section it stands in.
        size_t problems;
    } const cases[] = {
        {"empty", "", 1, 0, 0},
        {"both keys", "[Diagnostics]\nTraceEnabled=0\nTraceFlags=5\n", 0, 5, 0},
        {"names in any case, spaces, CRLF, hex",
         "  [ diagnostics ]\r\n  traceflags = 0x0F \r\n TRACEENABLED=2\r\n", 2, 15, 0},
        {"other sections are not ours",
         "[Other]\nTraceEnabled=0\n[Diagnostics]\nTraceFlags=2\n[After]\nTraceFlags=9\n", 1, 2, 0},
        {"keys before any section are not ours", "TraceEnabled=0\n[Diagnostics]\n", 1, 0, 0},
        {"comments", "[Diagnostics]\n; TraceEnabled=0\n# TraceFlags=3\n", 1, 0, 0},
        {"the last value wins", "[Diagnostics]\nTraceFlags=1\nTraceFlags=4\n", 1, 4, 0},
        {"unknown keys are ignored", "[Diagnostics]\nTraceColour=red\nTraceFlags=1", 1, 1, 0},
        {"malformed line skipped, the rest read", "[Diagnostics]\ngarbage\nTraceFlags=3\n", 1, 3,
         1},
        {"malformed line in another section", "[Other]\n=value\n[Diagnostics]\nTraceFlags=3", 1, 3,
         1},
        {"malformed section header", "[Diagnostics\nTraceEnabled=0\n", 1, 0, 1},
        {"not a number", "[Diagnostics]\nTraceEnabled=yes\nTraceFlags=12abc\n", 1, 0, 2},
        {"empty value", "[Diagnostics]\nTraceFlags=\n", 1, 0, 1},
        {"negative flags", "[Diagnostics]\nTraceFlags=-1\n", 1, 0, 1},
        {"flags past 32 bits", "[Diagnostics]\nTraceFlags=0x100000000\n", 1, 0, 1},
        {"largest flags", "[Diagnostics]\nTraceFlags=0xffffffff\n", 1, 0xffffffffu, 0},
        {"enabled past int", "[Diagnostics]\nTraceEnabled=99999999999\n", 1, 0, 1},
        {"no final newline", "[Diagnostics]\nTraceEnabled=0", 0, 0, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        corda::DiagnosticSettings s = corda::parse_diagnostic_settings(c.text);
        EXPECT_EQ(s.trace_enabled, c.enabled);
        EXPECT_EQ(s.trace_flags, c.flags);
        EXPECT_EQ(s.problems.size(), c.problems);
    }
    auto s = corda::parse_diagnostic_settings("[Diagnostics]\n\ngarbage\n");
    ASSERT_EQ(s.problems.size(), 1u);
    EXPECT_NE(s.problems[0].find("line 3"), std::string::npos) << s.problems[0];

    // A value is echoed in its note, which is traced as one line: control
    // characters escaped, and a long value cut.
    s = corda::parse_diagnostic_settings(
        "[Diagnostics]\nTraceEnabled=\x1b[2J\x11\nTraceFlags=" + std::string(100000, '7') + "x\n");
    ASSERT_EQ(s.problems.size(), 2u);
    // The two control bytes each come out as four printable characters, while the "[2J" between
    // them is kept as it is.
    EXPECT_EQ(s.problems[0],
              "corda.ini line 2: TraceEnabled \"\\x1b[2J\\x11\" is not a number; ignored");
    // The x at the end makes the 100000 sevens no number. The note keeps the first 64 characters
    // and marks the cut with three dots.
    EXPECT_EQ(s.problems[1], "corda.ini line 3: TraceFlags \"" + std::string(64, '7') +
                                 "...\" is not a number from 0 to 0xffffffff; ignored");
}

// Each test gets its own configuration directory and trace environment,
// and leaves the defaults behind.
class DiagnosticsTest : public WindowTest {
protected:
    void SetUp() override
    {
        // A skip returns from SetUp at once, but googletest still calls TearDown. Both skips
        // therefore stand before anything that would need undoing.
        if (!corda::diagnostics_built)
            GTEST_SKIP() << "built without diagnostics";
        if (corda::tracer_attached())
            GTEST_SKIP() << "a tracer is attached: the channel is always open";
        WindowTest::SetUp();
        // The process id and the test name keep the directories of parallel runs and of different
        // tests apart. Leftovers under the same name are removed before the directory is made.
        m_dir = fs::path(::testing::TempDir()) /
                ("corda-config-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        // corda.ini is looked up under this variable, so from here on the test reads its own
        // directory and not the settings of whoever runs it.
        setenv("XDG_CONFIG_HOME", m_dir.c_str(), 1);
    }
    void TearDown() override
    {
        // Still empty means that SetUp skipped: the base class was not set up, and there is no
        // directory to remove.
        if (m_dir.empty())
            return;
        // The variable and the file have to go before start_diagnostics, which reads both. In the
        // other order this test's settings would stay in force for the next one.
        unsetenv("CORDA_TRACE");
        fs::remove_all(m_dir);
        corda::start_diagnostics(); // back to the defaults for the next test
        WindowTest::TearDown();
    }
    // Writes corda.ini (null: none), sets CORDA_TRACE (null: unset) and
    // starts the diagnostics as a run would; returns what that wrote.
    std::string start(const char* ini, const char* corda_trace)
    {
        // The temporary stream is destroyed at the end of its statement, which flushes and closes
        // the file before start_diagnostics reads it.
        if (ini)
            std::ofstream(m_dir / "corda.ini") << ini;
        else
            fs::remove(m_dir / "corda.ini");
        if (corda_trace)
            setenv("CORDA_TRACE", corda_trace, 1);
        else
            unsetenv("CORDA_TRACE");
        ::testing::internal::CaptureStderr();
        // Nothing else runs under this capture, so the caller gets only the notes made while
        // starting, such as problems in the settings, apart from lines traced later.
        corda::start_diagnostics();
        return ::testing::internal::GetCapturedStderr();
    }
    fs::path const& dir() const { return m_dir; }

private:
    fs::path m_dir;
};

TEST_F(DiagnosticsTest, TheSettingsFileIsFoundUnderTheConfigurationDirectoryAndNeverCreated)
{
    EXPECT_EQ(corda::diagnostic_settings_path(), (dir() / "corda.ini").string());
    // A missing file is not an error: the defaults apply, and loading must not write them out
    // either.
    corda::DiagnosticSettings missing = corda::load_diagnostic_settings();
    EXPECT_EQ(missing.trace_enabled, 1);
    EXPECT_EQ(missing.trace_flags, 0u);
    EXPECT_FALSE(fs::exists(dir() / "corda.ini"));

    std::ofstream(dir() / "corda.ini") << "[Diagnostics]\nTraceEnabled=0\nTraceFlags=0x6\n";
    corda::DiagnosticSettings read = corda::load_diagnostic_settings();
    EXPECT_EQ(read.trace_enabled, 0);
    EXPECT_EQ(read.trace_flags, 6u);

    // A relative XDG_CONFIG_HOME is not a configuration directory.
    setenv("XDG_CONFIG_HOME", "relative/dir", 1);
    // The relative path is passed over in favour of .config under HOME. A fixed HOME makes the
    // expected path the same on every machine.
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(corda::diagnostic_settings_path(), "/home/someone/.config/corda.ini");
}

// What loading the settings gives, and what starting the diagnostics
// traces, in a child process: a reader that blocks or reads without end
// then fails the test instead of hanging it or filling the machine.
std::string load_in_child()
{
    int out[2];
    if (pipe(out) != 0)
        return "pipe failed";
    pid_t child = fork();
    if (child < 0)
        return "fork failed";
    if (child == 0) {
        close(out[0]);
        // SIGALRM is not handled here, so its default action ends the child after 20 seconds. The
        // parent then reads the end of the pipe and does not wait for ever.
        alarm(20); // blocked: killed, and the parent sees a signal
#if !defined(__SANITIZE_ADDRESS__)
        // Reading without end: a failed allocation long before the machine's
        // memory is gone. (The sanitizer's shadow memory needs no limit.)
        rlimit limit{1ul << 30, 1ul << 30};
        // The limit is 1 GiB of address space. An allocation past it throws std::bad_alloc, which
        // the catch below reports with exit code 4.
        setrlimit(RLIMIT_AS, &limit);
#endif
        try {
            // The settings are loaded here directly, and their summary is held back in text until
            // start_diagnostics has traced its own line.
            corda::DiagnosticSettings s = corda::load_diagnostic_settings();
            std::string text = "enabled " + std::to_string(s.trace_enabled) + ", flags " +
                               std::to_string(s.trace_flags) + "\n";
            for (std::string const& p : s.problems)
                text += "problem: " + p + "\n";
            // From here on stderr is the pipe as well. The traced line goes in first and the
            // summary after it, which is the order the caller's expected text has.
            dup2(out[1], STDERR_FILENO);
            corda::start_diagnostics();
            if (write(out[1], text.data(), text.size()) < 0)
                _exit(3);
        } catch (std::exception const& e) { // never back into the test runner
            if (write(out[1], e.what(), std::strlen(e.what())) < 0)
                _exit(3);
            _exit(4);
        }
        // _exit leaves out the exit handlers and the flushing of stdio buffers, both copied by
        // fork from the test runner. A plain exit could write the runner's pending output twice.
        _exit(0);
    }
    // read reports the end only when every write end is closed, so the parent's own copy has to go
    // before the loop.
    close(out[1]);
    std::string text;
    char buf[256];
    // The pipe is drained before waitpid: a child blocked on a full pipe would never exit. Both
    // the end of the pipe (0) and an error (-1) stop the loop.
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A normal end adds nothing, so comparing the returned text checks the exit as well. A child
    // stopped by the alarm adds "killed by signal 14" on Linux.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        text += WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                    : "exit " + std::to_string(WEXITSTATUS(status));
    return text;
}

TEST_F(DiagnosticsTest, ASettingsFileThatIsNotARegularFileIsNotRead)
{
    // The child inherits this variable. Without it the channel would stay closed and the first
    // line of the expected text would be missing.
    setenv("CORDA_TRACE", "1", 1);
    fs::path ini = dir() / "corda.ini";
    fs::path fifo = dir() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The first line is traced by start_diagnostics. The other two are the child's summary: both
    // defaults, and one problem with the same wording.
    const std::string skipped = "corda: corda.ini is not a regular file; not read\n"
                                "enabled 1, flags 0\n"
                                "problem: corda.ini is not a regular file; not read\n";
    struct Case {
        const char* name;
        std::function<void()> make;
    } const cases[] = {
        {"a FIFO nobody writes to", [&] { ASSERT_EQ(mkfifo(ini.c_str(), 0600), 0); }},
        {"a symlink to a FIFO", [&] { fs::create_symlink(fifo, ini); }},
        {"a symlink to /dev/zero", [&] { fs::create_symlink("/dev/zero", ini); }},
        {"a symlink to /dev/urandom", [&] { fs::create_symlink("/dev/urandom", ini); }},
        {"a directory", [&] { fs::create_directory(ini); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs the name free, as creating over an existing one fails. remove_all does
        // not follow symlinks, so the FIFO or device behind a link is left alone.
        fs::remove_all(ini);
        c.make();
        EXPECT_EQ(load_in_child(), skipped);
    }
    fs::remove_all(ini);
}

TEST_F(DiagnosticsTest, ASettingsFileLargerThanOneMegabyteIsNotRead)
{
    constexpr size_t one_megabyte = 1 << 20;
    fs::path ini = dir() / "corda.ini";
    const std::string head = "[Diagnostics]\nTraceFlags=5\n";
    // Makes a file of exactly size bytes: the 27 bytes of head, one comment line of semicolons and
    // a newline, so 1000 is 27 + 972 + 1. The size must be at least 28, or the unsigned
    // subtraction wraps round.
    auto write_file = [&](size_t size) {
        std::ofstream f(ini, std::ios::binary | std::ios::trunc);
        f << head << std::string(size - head.size() - 1, ';') << '\n';
    };
    struct Case {
        const char* name;
        size_t size;
        // 5 proves that the file was read. 0 is the default, left in place when the file is turned
        // down.
        unsigned flags;
        size_t problems;
    } const cases[] = {
        {"exactly 1 MB is read", one_megabyte, 5, 0},
        {"one byte more is not", one_megabyte + 1, 0, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(c.size);
        // The two cases differ by one byte, so a slip in write_file would put a case on the wrong
        // side of the limit unnoticed.
        ASSERT_EQ(fs::file_size(ini), c.size);
        corda::DiagnosticSettings s = corda::load_diagnostic_settings();
        EXPECT_EQ(s.trace_flags, c.flags);
        EXPECT_EQ(s.problems.size(), c.problems);
        if (c.problems && !s.problems.empty()) {
            EXPECT_EQ(s.problems[0], "corda.ini is larger than 1 MB; not read");
        }
    }

    // 200 MB (sparse, so the disk does not pay): turned down without being
    // read, so the peak resident memory does not grow by anything like it.
    write_file(1000);
    // 200u << 20 is 209715200 bytes. Growing the file leaves a hole behind the first 1000 bytes
    // that reads as zeros.
    fs::resize_file(ini, 200u << 20);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    corda::DiagnosticSettings s = corda::load_diagnostic_settings();
    getrusage(RUSAGE_SELF, &after);
    EXPECT_EQ(s.trace_flags, 0u);
    EXPECT_EQ(s.problems.size(), 1u);
    // ru_maxrss is a peak, counted in kilobytes on Linux, so the allowed growth is 100 MB, half
    // the size of the file.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024) << "kB of peak resident memory";
    // This call removes the large file and leaves CORDA_TRACE at 1, so the file written next is
    // the only thing to report.
    EXPECT_EQ(start(nullptr, "1"), "");
    write_file(one_megabyte + 1);
    ::testing::internal::CaptureStderr();
    // Called directly because start would replace or remove the file just written.
    corda::start_diagnostics();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "corda: corda.ini is larger than 1 MB; not read\n");
}

// Two things that always leave a line: a control operation on an object
// without a window, and a command that reaches no handler.
std::string do_traced_things()
{
    ::testing::internal::CaptureStderr();
    CStatic label;
    label.SetWindowText("x");
    auto* frame = new TestFrame;
    if (frame->Create(nullptr, "f", WS_OVERLAPPEDWINDOW, frame_rect)) {
        // The high word of the first parameter is the notification code. With 0 this is a plain
        // command, whose missing handler is traced even when no flags are set.
        SendMessage(frame->m_hWnd, WM_COMMAND, MAKEWPARAM(unmapped_command, 0), 0);
        frame->DestroyWindow();
    }
    return ::testing::internal::GetCapturedStderr();
}

TEST_F(DiagnosticsTest, TraceLinesAppearOnlyWhenEnabledAndSomeoneListens)
{
    const std::string no_window = "corda: SetWindowText on a CStatic without a window\n";
    const std::string no_handler =
        "corda: command 75 (code 0) reached no handler in framework_test::TestFrame\n";
    struct Case {
        const char* name;
        const char* ini;
        const char* corda_trace;
        // Lines need both sides: tracing enabled in the settings, and a listener, here
        // CORDA_TRACE=1. Flags alone do not open the channel, as the case with 0xffffffff and no
        // variable shows.
        bool expect_lines;
    } const cases[] = {
        {"defaults, asked for by the environment", nullptr, "1", true},
        {"enabled in the file", "[Diagnostics]\nTraceEnabled=1\n", "1", true},
        {"disabled in the file", "[Diagnostics]\nTraceEnabled=0\n", "1", false},
        {"nobody listening", nullptr, nullptr, false},
        {"nobody listening, flags on", "[Diagnostics]\nTraceFlags=0xffffffff\n", nullptr, false},
        {"environment says no", nullptr, "0", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // None of these files is malformed, so starting must be silent even where the channel is
        // open.
        EXPECT_EQ(start(c.ini, c.corda_trace), "");
        std::string out = do_traced_things();
        if (c.expect_lines) {
            // The label comes before the frame, as in do_traced_things. Comparing the whole text
            // also shows that creating and destroying a frame traces nothing while the flags are
            // 0.
            EXPECT_EQ(out, no_window + no_handler);
        } else {
            EXPECT_EQ(out, "");
        }
    }
}

TEST_F(DiagnosticsTest, ATracerAttachedOpensTheChannelWithoutTheVariable)
{
    // A child process with its parent as tracer, as under a debugger: what
    // it traces reaches its stderr, which here is a pipe to us.
    EXPECT_EQ(start(nullptr, nullptr), "");
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(out[0]);
        dup2(out[1], STDERR_FILENO);
        // PTRACE_TRACEME makes the parent the tracer without stopping the child. Exit code 3 is
        // kept for a refusal, which the parent turns into a skip.
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(3);
        // The diagnostics are not started again in the child, so the line shows that a tracer
        // attached after the start is noticed too.
        CStatic label;
        label.SetWindowText("x");
        _exit(corda::tracer_attached() ? 0 : 4);
    }
    // While the parent holds this write end, the loop below would never see the end of the pipe.
    close(out[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Checked before the text: a child that was refused ptrace has traced nothing, and the empty
    // text would look like a failure.
    if (WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "this machine does not allow ptrace";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(text, "corda: SetWindowText on a CStatic without a window\n");
}

TEST_F(DiagnosticsTest, TraceFlagsAddCategories)
{
    struct Case {
        const char* name;
        // Each category has its own bit. The cases check that a bit brings its own lines without
        // those of another category; the two with 0 only check that lines stay away.
        unsigned flags;
        const char* wanted;   // a line that must appear (null: none)
        const char* unwanted; // one that must not
    } const cases[] = {
        {"none: notifications without handler are normal", 0, nullptr,
         "reached no handler in framework_test::TestFrame"},
        {"none: handled commands are normal", 0, nullptr, "handled by"},
        {"command routing: unhandled notifications", 0x2,
         "command 75 (code 768) reached no handler", "message 0x"},
        {"command routing: where a command went", 0x2,
         "command 77 (code 0) handled by framework_test::TestApp", "message 0x"},
        {"messages", 0x1, "message 0x0111", "(code 768) reached"},
        {"painting", 0x4, "message 0x000f", "message 0x0111"},
        {"windows", 0x8, ": created (class \"CordaFrame\")", "message 0x"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ini = "[Diagnostics]\nTraceFlags=" + std::to_string(c.flags) + "\n";
        start(ini.c_str(), "1");
        ::testing::internal::CaptureStderr();
        auto* frame = new TestFrame;
        ASSERT_TRUE(frame->Create(nullptr, "f", WS_OVERLAPPEDWINDOW, RECT{10, 10, 200, 200}));
        frame->ShowWindow(SW_SHOW);
        // Sends WM_PAINT (0x000f) directly, as no message loop runs here to deliver it. The
        // painting case waits for that line.
        UpdateWindow(frame->m_hWnd); // paints now
        // EN_CHANGE is 0x0300, the code 768 in the expected lines. Unlike a plain command with
        // code 0, an unhandled notification is traced only when flag 0x2 is set.
        SendMessage(frame->m_hWnd, WM_COMMAND, MAKEWPARAM(unmapped_command, EN_CHANGE), 0);
        // TestApp handles this command, so it gives the "handled by" line that must appear with
        // 0x2 and stay away with 0.
        SendMessage(frame->m_hWnd, WM_COMMAND, MAKEWPARAM(app_command, 0), 0);
        frame->DestroyWindow();
        std::string out = ::testing::internal::GetCapturedStderr();
        if (c.wanted) {
            EXPECT_NE(out.find(c.wanted), std::string::npos) << out;
        }
        EXPECT_EQ(out.find(c.unwanted), std::string::npos) << out;
    }
}

TEST_F(DiagnosticsTest, ProblemsInTheSettingsFileAndTheVariableAreReported)
{
    EXPECT_EQ(start("[Diagnostics]\nnonsense\n", "1"),
              "corda: corda.ini line 2: malformed line skipped\n");
    EXPECT_EQ(start("[Diagnostics]\nnonsense\n", nullptr), ""); // nobody listening
    EXPECT_EQ(start("[Diagnostics]\nTraceEnabled=0\nnonsense\n", "1"), "");
    // A value of the variable that means nothing is worth a line of its own.
    EXPECT_EQ(start(nullptr, "yes"),
              "corda: CORDA_TRACE=\"yes\" ignored: use 1 to show trace output\n");
}

TEST_F(DiagnosticsTest, TheReportListsObjectsLeftAllocatedWithWhereTheyWereCreated)
{
    // The channel has to be open here, or the empty report below would prove nothing: it must be
    // empty because no object is left.
    start(nullptr, "1");
    ::testing::internal::CaptureStderr();
    corda::report_live_objects();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), ""); // nothing left: no report at all

    auto* leak = new CStatic; // deliberately left for the report
    // The report names the line of the new expression, so this line has to stay directly below it.
    const int leak_line = __LINE__ - 1;
    ::testing::internal::CaptureStderr();
    corda::report_live_objects();
    std::string report = ::testing::internal::GetCapturedStderr();
    std::ostringstream address;
    // Printed as a const void* through a stream, which gives the address in the form the report
    // uses.
    address << static_cast<const void*>(leak);
    EXPECT_EQ(report, "corda: 1 framework object still allocated:\ncorda:   CStatic at " +
                          address.str() + ", created at " + __FILE__ + ":" +
                          std::to_string(leak_line) + "\n");

    // With nobody listening, the report stays unwritten.
    start(nullptr, nullptr);
    ::testing::internal::CaptureStderr();
    corda::report_live_objects();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // Deleted only now, so that the silent report above had an object to keep quiet about. Left
    // allocated, it would turn up in the reports of later tests.
    delete leak;
    EXPECT_TRUE(corda::live_objects().empty());
}

} // namespace
