// Runs the whole program, from the framework's entry to its exit code, on a
// fresh headless display. Kept apart from the rest of the session support so
// that the window system's tests need no framework.
#include "framework/entry.h"
#include "tests/unit/headless_session.h"

namespace testing_support {

namespace {

ProgramResult run(double scale, std::vector<Step> steps, std::vector<std::string> args,
                  std::function<void()> before_start)
{
    ProgramResult result;
    auto display = std::make_unique<HeadlessDisplay>();
    display->set_scale(scale);
    HeadlessDisplay* d = display.get();
    size_t next = 0;
    d->set_idle_handler([&] {
        if (next >= steps.size())
            return false;
        steps[next++](*d);
        return true;
    });
    d->set_log_listener([&](std::string const& entry) { result.display_log.push_back(entry); });
    winsys::install_display(std::move(display));
    record_show_commands(*d);
    if (before_start)
        before_start();
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    result.exit_code = corda_main(static_cast<int>(args.size()), argv.data());
    result.stderr_text = ::testing::internal::GetCapturedStderr();
    return result;
}

} // namespace

ProgramResult run_program(std::vector<Step> steps, std::vector<std::string> args,
                          std::function<void()> before_start)
{
    return run(1.0, std::move(steps), std::move(args), std::move(before_start));
}

ProgramResult run_program_at_scale(double scale, std::vector<Step> steps)
{
    return run(scale, std::move(steps), {"velmora"}, {});
}

} // namespace testing_support
