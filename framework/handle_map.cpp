// The handle map's storage: one table for the process, touched only from
// the user-interface thread.
#include "framework/handle_map.h"

#include <unordered_map>

namespace corda {

namespace {
std::unordered_map<HWND, CWnd*>& table()
{
    // Built on first use, so objects constructed during static
    // initialisation may already attach.
    static std::unordered_map<HWND, CWnd*> map;
    return map;
}
} // namespace

CWnd* HandleMap::find(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    auto it = table().find(hwnd);
    return it == table().end() ? nullptr : it->second;
}

void HandleMap::add(HWND hwnd, CWnd* wnd)
{
    table()[hwnd] = wnd;
}

void HandleMap::remove(HWND hwnd)
{
    table().erase(hwnd);
}

std::vector<CWnd*> HandleMap::take_all()
{
    std::vector<CWnd*> left;
    for (auto& [hwnd, wnd] : table())
        left.push_back(wnd);
    table().clear();
    return left;
}

} // namespace corda
