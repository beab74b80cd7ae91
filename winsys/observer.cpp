// The observers of the window system's facts (observer.h). An observer
// removed while others hear is skipped from then on, not called late.
#include "winsys/observer.h"

#include <algorithm>

#include "winsys/internal.h"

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
