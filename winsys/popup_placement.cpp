// Where a popup goes. Nobody manages a popup (a menu), so the window system
// keeps it on the screen itself, the same way on every display: moved back
// inside by the least that will do, its top-left corner winning when it is
// larger than the screen. The display only says how large the screen is.
#include "winsys/internal.h"

#include <algorithm>

namespace winsys {

RECT keep_on_screen(RECT r)
{
    IRect screen = state().display->screen_area();
    int dx = std::min(0, screen.right - static_cast<int>(r.right));
    int dy = std::min(0, screen.bottom - static_cast<int>(r.bottom));
    dx = std::max(dx, screen.left - static_cast<int>(r.left));
    dy = std::max(dy, screen.top - static_cast<int>(r.top));
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

} // namespace winsys
