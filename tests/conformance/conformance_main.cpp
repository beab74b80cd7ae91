// winsys-conformance: runs one case of the conformance table on the display
// the environment chooses and prints its answers, one line each, for the
// end-to-end test. With --pause it stops itself (SIGSTOP) wherever the test
// has to act or look, and the test continues it (SIGCONT) when done.
//
//   winsys-conformance --list            the cases' names
//   winsys-conformance --describe CASE   its steps, one line each
//   winsys-conformance [--pause] [--on DISPLAY] CASE
//                                        runs CASE with the answers DISPLAY
//                                        (x11, the default, or wayland) gives;
//                                        exits with its exit code
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/conformance/conformance_runner.h"

namespace {

void line(std::string const& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void pause_here()
{
    std::raise(SIGSTOP);
}

} // namespace

int main(int argc, char** argv)
{
    bool pause = false;
    conformance::On on = conformance::On::x11;
    std::string name;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--on") == 0 && i + 1 < argc) {
            if (!conformance::display_named(argv[++i], on)) {
                std::fprintf(stderr, "winsys-conformance: no display \"%.60s\"\n", argv[i]);
                return 2;
            }
            continue;
        }
        if (std::strcmp(argv[i], "--list") == 0) {
            for (conformance::Case const& c : conformance::cases())
                line(c.name);
            return 0;
        }
        if (std::strcmp(argv[i], "--describe") == 0 && i + 1 < argc) {
            conformance::Case const* c = conformance::find_case(argv[i + 1]);
            if (!c) {
                name = argv[i + 1];
                break;
            }
            for (conformance::Step const& step : c->steps)
                line(conformance::describe(step));
            return 0;
        }
        if (std::strcmp(argv[i], "--pause") == 0)
            pause = true;
        else
            name = argv[i];
    }
    if (!conformance::find_case(name)) {
        std::fprintf(stderr, "winsys-conformance: no case \"%.60s\" (--list names them)\n",
                     name.c_str());
        return 2;
    }
    std::string error;
    if (!winsys::open_display(error)) {
        std::fprintf(stderr, "winsys-conformance: %s\n", error.c_str());
        return 1;
    }
    conformance::Hooks hooks;
    hooks.display = on;
    hooks.out = line;
    if (pause) {
        hooks.external = [](conformance::Step const&) { pause_here(); };
        hooks.look = [](conformance::Step const& step, std::string const&) {
            if (step.action != conformance::Action::copy)
                pause_here();
        };
        hooks.serve_copies = true;
    }
    int code = conformance::run_case(name, hooks);
    winsys::close_display();
    return code;
}
