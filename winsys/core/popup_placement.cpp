// Where a popup goes. Nobody manages a popup (a menu), so the window system
// keeps it on a monitor itself, the same way on every display: on the monitor
// it opens on, moved back inside by the least that will do, its top-left
// corner winning when it is larger than the monitor. A menu opens beside the
// point it was asked at, flipped to the left or upwards where it does not fit.
#include "winsys/core/internal.h"

#include <algorithm>
#include <vector>

namespace winsys {

namespace {

long distance_squared(IRect const& r, POINT p)
{
    long dx = p.x < r.left ? r.left - p.x : p.x >= r.right ? p.x - r.right + 1 : 0;
    long dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom ? p.y - r.bottom + 1 : 0;
    return dx * dx + dy * dy;
}

// Moves r inside area by the least that will do; the top-left corner wins.
RECT moved_inside(RECT r, IRect area)
{
    int dx = std::min(0, area.right - static_cast<int>(r.right));
    int dy = std::min(0, area.bottom - static_cast<int>(r.bottom));
    dx = std::max(dx, area.left - static_cast<int>(r.left));
    dy = std::max(dy, area.top - static_cast<int>(r.top));
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Where a popup of this length starts along one axis, opening from anchor
// towards the end: flipped to end at the anchor where the end side is too
// short and the other side has room.
int flipped_start(int anchor, int length, int low, int high)
{
    if (anchor + length <= high || anchor - length < low)
        return anchor;
    return anchor - length;
}

} // namespace

IRect monitor_area_at(POINT p)
{
    std::vector<Monitor> monitors = state().display->monitors();
    if (monitors.empty())
        return {};
    auto nearest =
        std::min_element(monitors.begin(), monitors.end(), [p](Monitor const& a, Monitor const& b) {
            return distance_squared(a.area, p) < distance_squared(b.area, p);
        });
    return nearest->area;
}

RECT keep_on_screen(RECT r)
{
    return moved_inside(r, monitor_area_at({r.left, r.top}));
}

RECT place_menu(POINT anchor, SIZE size)
{
    IRect area = monitor_area_at(anchor);
    int x = flipped_start(anchor.x, size.cx, area.left, area.right);
    int y = flipped_start(anchor.y, size.cy, area.top, area.bottom);
    return moved_inside({x, y, x + size.cx, y + size.cy}, area);
}

void monitors_changed()
{
    // An open menu belongs to a click on a layout that is gone: it closes,
    // as it does when its owner loses the activation, and opens afresh on
    // the monitors there are now. Other popups stay open, moved back onto
    // a monitor that exists if theirs went.
    State& s = state();
    HWND menu = nullptr;
    if (Window* capture = find(s.capture);
        capture && capture->is_top_level() && (capture->style & WS_POPUP)) {
        menu = capture->handle;
        PostMessage(menu, WM_CANCELMODE, 0, 0);
    }
    std::vector<HWND> popups;
    for (auto const& [hwnd, w] : s.windows)
        if (w->is_top_level() && (w->style & WS_POPUP) && hwnd != menu)
            popups.push_back(hwnd);
    for (HWND hwnd : popups) {
        Window* w = find(hwnd);
        if (!w)
            continue;
        RECT kept = keep_on_screen(w->rect);
        if (!(kept == w->rect))
            SetWindowPos(hwnd, nullptr, kept.left, kept.top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

} // namespace winsys
