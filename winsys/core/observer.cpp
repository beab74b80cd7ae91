// The observers of the window system's facts (observer.h). An observer
// removed while others hear is skipped from then on, not called late.
#include "winsys/core/observer.h"

#include <algorithm>
#include <cmath>

#include "winsys/core/internal.h"

namespace winsys {

void add_observer(Observer* o)
{
    auto& list = state().observers;
    if (o && std::find(list.begin(), list.end(), o) == list.end())
        list.push_back(o);
}

void remove_observer(Observer* o)
{
    if (!has_state())
        return;
    auto& list = state().observers;
    list.erase(std::remove(list.begin(), list.end(), o), list.end());
}

void tell_observers(std::function<void(Observer&)> const& call)
{
    if (!has_state() || state().observers.empty())
        return;
    std::vector<Observer*> round = state().observers;
    for (Observer* o : round) {
        auto& now = state().observers;
        if (std::find(now.begin(), now.end(), o) != now.end())
            call(*o);
    }
}

namespace {

int down(double v)
{
    return static_cast<int>(std::floor(v + 1e-9));
}

// The top-level's scale, and a corner of it in logical and in device
// pixels: its content's, where the display knows exactly where that is,
// else its outer corner, at 0,0 when positions are unknown.
bool top_corner(HWND hwnd, double& scale, POINT& logical, POINT& device)
{
    Window* top = top_level_of(find(hwnd));
    if (!top)
        return false;
    scale = top->scale > 0 ? top->scale : 1.0;
    IRect content;
    if (state().display && state().display->content_on_screen(top->top, content)) {
        logical = {top->content.left, top->content.top};
        device = {content.left, content.top};
        return true;
    }
    logical = {top->rect.left, top->rect.top};
    bool known = screen_positions_known();
    device = known ? POINT{down(logical.x * scale), down(logical.y * scale)} : POINT{0, 0};
    return true;
}

} // namespace

bool screen_positions_known()
{
    return has_state() && state().display && state().display->knows_screen_positions();
}

RECT device_rect_on_screen(HWND hwnd, RECT r)
{
    double scale = 1;
    POINT logical{}, device{};
    if (!top_corner(hwnd, scale, logical, device))
        return r;
    int left = device.x + down((r.left - logical.x) * scale);
    int top = device.y + down((r.top - logical.y) * scale);
    return {left, top, left + down(r.width() * scale), top + down(r.height() * scale)};
}

POINT logical_point_on_screen(HWND hwnd, POINT p)
{
    double scale = 1;
    POINT logical{}, device{};
    if (!top_corner(hwnd, scale, logical, device))
        return p;
    return {logical.x + down((p.x - device.x) / scale), logical.y + down((p.y - device.y) / scale)};
}

std::vector<HWND> top_level_windows()
{
    std::vector<HWND> tops;
    if (!has_state())
        return tops;
    for (auto& [id, hwnd] : state().top_levels)
        tops.push_back(hwnd);
    // Handles grow with creation.
    std::sort(tops.begin(), tops.end(), [](HWND a, HWND b) {
        return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b);
    });
    return tops;
}

} // namespace winsys
