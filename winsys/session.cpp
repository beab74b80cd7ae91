// The window system's lifetime: opening a display (the one the environment
// asks for, unless a test installed its own), and closing it with whatever
// windows are left.
#include <cerrno>
#include <cstdlib>

#include "winsys/headless/headless_display.h"
#include "winsys/internal.h"
#include "winsys/theme.h"

namespace winsys {

// The X11 display's factory (winsys/x11/): null and a one-line error when no
// X server can be reached.
std::unique_ptr<Display> make_x11_display(std::string& error);

std::string program_name()
{
    std::string name = program_invocation_short_name;
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

std::string program_class()
{
    std::string name = program_name();
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z')
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

static void start(std::unique_ptr<Display> display)
{
    reset_state();
    state().display = std::move(display);
    register_standard_classes();
}

void install_display(std::unique_ptr<Display> display)
{
    start(std::move(display));
}

bool open_display(std::string& error)
{
    if (has_state() && state().display)
        return true;
    const char* choice = std::getenv("WINSYS_DISPLAY");
    std::unique_ptr<Display> display;
    if (choice && std::string(choice) == "headless")
        display = std::make_unique<HeadlessDisplay>();
    else
        display = make_x11_display(error);
    if (!display)
        return false;
    start(std::move(display));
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
