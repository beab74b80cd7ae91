// The displays this build has, in the order they are tried when
// WINSYS_DISPLAY names none. Adding a display is a folder with its own
// library and one row here.
#include "winsys/core/display_choice.h"
#include "winsys/headless/headless_display.h"
#if WINSYS_HAVE_X11
#include "winsys/x11/x11_display.h"
#endif
#if WINSYS_HAVE_WAYLAND
#include "winsys/wayland/wayland_load.h"
#endif

namespace winsys {

namespace {

constexpr DisplayChoice displays[] = {
#if WINSYS_HAVE_WAYLAND
    // First where the session is a Wayland one; X11 is then XWayland.
    {"wayland", make_wayland_display, false, wayland_announced},
#endif
#if WINSYS_HAVE_X11
    {"x11", make_x11_display},
#endif
    // In memory, with no input: a program there ends at once. For tools.
    {"headless", make_headless_display, true},
};

} // namespace

bool open_display(std::string& error)
{
    return open_display_from(displays, error);
}

} // namespace winsys
