// The window system's lifetime: starting on a display (one chosen from the
// build's table, or one a test installed), and closing it with whatever
// windows are left. Which displays exist is not known here.
#include <cstdlib>

#include "winsys/core/display_choice.h"
#include "winsys/core/internal.h"
#include "winsys/core/session_signals.h"
#include "winsys/core/start_probe.h"
#include "winsys/look/theme.h"

namespace winsys {

void install_display(std::unique_ptr<Display> display)
{
    detach_work_queue();
    reset_state();
    state().display = std::move(display);
    attach_work_queue(state().display.get());
    register_standard_classes();
    watch_session_signals();
}

bool open_display_from(std::span<DisplayChoice const> table, std::string& error)
{
    if (has_state() && state().display)
        return true;
    // Before any display starts a library that may start a thread.
    block_session_signals();
    // Before any display opens, while failing is still one line and exit 1.
    if (!probe_start_resources(error))
        return false;
    const char* wanted = std::getenv("WINSYS_DISPLAY");
    std::unique_ptr<Display> display = choose_display(table, wanted ? wanted : "", error);
    if (!display)
        return false;
    install_display(std::move(display));
    return true;
}

Display* display()
{
    return has_state() ? state().display.get() : nullptr;
}

void close_display()
{
    if (!has_state())
        return;
    // Observers first, while everything they follow is still there.
    tell_observers([](Observer& o) { o.closing(); });
    state().observers.clear();
    // Other threads find nothing to wake from now on.
    detach_work_queue();
    State& s = state();
    // Top-levels first: each takes its children with it.
    std::vector<HWND> tops;
    for (auto& [id, hwnd] : s.top_levels)
        tops.push_back(hwnd);
    for (HWND hwnd : tops)
        DestroyWindow(hwnd);
    release_theme();
    reset_state();
}

} // namespace winsys
