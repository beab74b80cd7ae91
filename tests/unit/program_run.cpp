// Runs the whole program, from the framework's entry to its exit code, on a
// fresh headless display. Kept apart from the rest of the session support so
// that the window system's tests need no framework.
#include "framework/entry.h"
#include "tests/unit/headless_session.h"

namespace testing_support {

ProgramResult run_program(std::vector<Step> steps, std::vector<std::string> args,
                          std::function<void()> before_start)
{
    ProgramResult result;
    auto display = std::make_unique<HeadlessDisplay>();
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

} // namespace testing_support
