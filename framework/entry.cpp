// The framework's start-up and shut-down around the application object.
// Failures of the system end the run with one line on stderr, named after
// the application, and exit code 1.
#include "framework/entry.h"

#include <cstdio>

#include "framework/diagnostics.h"
#include "framework/diagnostics_objects.h"
#include "framework/diagnostics_settings.h"
#include "framework/win_app.h"
#include "framework/wnd.h"
#include "winsys/api.h"

namespace corda {

std::string app_name_from_path(std::string_view path)
{
    return winsys::program_name_from_path(path);
}

} // namespace corda

namespace {

// The arguments after the program's name, separated by single spaces.
std::string join_arguments(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc && argv; ++i) {
        if (!argv[i])
            break;
        if (!line.empty())
            line += ' ';
        line += argv[i];
    }
    return line;
}

// Whatever the application left of its main window goes now, while the
// framework that owns it still runs.
void destroy_main_window(CWinApp* app)
{
    if (app->m_pMainWnd && app->m_pMainWnd->GetSafeHwnd())
        app->m_pMainWnd->DestroyWindow();
    app->m_pMainWnd = nullptr;
}

void end_run()
{
    corda::report_live_objects();
    winsys::close_display();
    corda::detach_all_windows();
}

} // namespace

int corda_main(int argc, char** argv)
{
    CWinApp* app = corda::app();
    // The window system names the program once, for the desktop and for
    // messages; the application's name is that unless the application gave one.
    winsys::set_program_path(argc > 0 && argv && argv[0] ? argv[0] : "");
    std::string name = app && app->given_name() ? app->given_name() : winsys::program_name();
    if (!app) {
        std::fprintf(stderr, "%s: the program has no application object\n", name.c_str());
        return 1;
    }
    corda::detach_all_windows(); // a previous run may have ended abruptly
    corda::start_diagnostics();

    // What a display declines from outside without a visible change.
    winsys::set_display_note_sink(
        [](char const* note) { CORDA_TRACE(corda::trace_always, "%s", note); });
    std::string error;
    if (!winsys::open_display(error)) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
        return 1;
    }
    // Screen readers find the windows once it is asked for; until the loop
    // is idle after the first paint this does nothing at all. Without its
    // module the program runs on, and only a trace says why.
    winsys::start_accessibility(
        [](char const* why) { CORDA_TRACE(corda::trace_always, "%s", why); });
    app->begin_run(name, join_arguments(argc, argv), winsys::startup_show_command());

    if (!app->InitInstance()) {
        destroy_main_window(app);
        app->ExitInstance();
        std::fprintf(stderr, "%s: could not create the main window\n", name.c_str());
        end_run();
        return 1;
    }

    app->Run();
    if (app->display_lost()) {
        std::fprintf(stderr, "%s: lost the connection to the display\n", name.c_str());
        destroy_main_window(app);
    }
    int code = app->ExitInstance();
    if (app->display_lost() && code == 0)
        code = 1;
    end_run();
    return code;
}
