// Reading the window system for the accessible tree. Paths carry the
// window's handle, which the window system never reuses, so a path of a
// destroyed window names nothing instead of another window.
#include "winsys/a11y/atspi_tree.h"

#include <algorithm>
#include <cstdlib>
#include <strings.h>

#include "winsys/api.h"
#include "winsys/controls/controls.h"
#include "winsys/controls/edit_model.h"
#include "winsys/core/observer.h"

namespace winsys::a11y {

// The order of the tests decides the answer. A popup menu is no child window, so its class is
// looked at before the style, or it would come out as a frame. Class names compare without regard
// to case, and a handle that names no window gives other.
Kind kind_of(HWND hwnd)
{
    if (!IsWindow(hwnd))
        return Kind::other;
    char cls[32] = {};
    GetClassName(hwnd, cls, sizeof cls);
    if (!strcasecmp(cls, "winsys.popupmenu"))
        return Kind::menu;
    // Whatever else lacks WS_CHILD is a frame, even if its class is EDIT or BUTTON; the classes
    // below are matched for child windows alone.
    if (!(GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD))
        return Kind::frame;
    if (!strcasecmp(cls, "EDIT"))
        return Kind::edit;
    if (!strcasecmp(cls, "STATIC"))
        return Kind::label;
    if (!strcasecmp(cls, "BUTTON"))
        return Kind::button;
    return Kind::other;
}

Role role_of(HWND hwnd)
{
    switch (kind_of(hwnd)) {
    case Kind::frame:
        return Role::frame;
    case Kind::edit:
        return Role::entry;
    case Kind::label:
        return Role::label;
    case Kind::button:
        return Role::push_button;
    case Kind::menu:
        return Role::popup_menu;
    case Kind::other:
        break;
    }
    return Role::unknown;
}

const char* role_name(Role role)
{
    switch (role) {
    case Role::frame:
        return "frame";
    case Role::label:
        return "label";
    case Role::push_button:
        return "push button";
    case Role::application:
        return "application";
    case Role::entry:
        return "entry";
    case Role::menu_item:
        return "menu item";
    case Role::popup_menu:
        return "popup menu";
    case Role::separator:
        return "separator";
    case Role::unknown:
        break;
    }
    return "unknown";
}

std::string path_of(HWND hwnd)
{
    if (!hwnd)
        return root_path;
    return path_prefix + std::to_string(reinterpret_cast<std::uintptr_t>(hwnd));
}

namespace {

// The frames, and an open popup menu (other popups are parts of no tree).
bool is_accessible_top_level(HWND hwnd)
{
    LONG_PTR style = GetWindowLongPtr(hwnd, GWL_STYLE);
    if (!IsWindow(hwnd) || (style & WS_CHILD))
        return false;
    return !(style & WS_POPUP) || kind_of(hwnd) == Kind::menu;
}

// Whether hwnd is in the tree: a top-level frame or a window below one.
bool in_tree(HWND hwnd)
{
    // The walk goes up to the window without a parent, and that one decides for all below it.
    while (HWND parent = GetParent(hwnd))
        hwnd = parent;
    return is_accessible_top_level(hwnd);
}

} // namespace

// A null result has two meanings, told apart by is_root: true for the application, false for a
// path that names no window in the tree. With the prefix before it, "4660" is read back as handle
// 0x1234, the decimal form path_of writes.
HWND window_at(std::string const& path, bool& is_root)
{
    is_root = path == root_path;
    if (is_root || path.rfind(path_prefix, 0) != 0)
        return nullptr;
    std::string number = path.substr(std::string(path_prefix).size());
    // strtoull alone would take leading spaces, a sign or trailing characters. Digits alone also
    // keep out item paths such as "4660_2", which belong to item_at.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return nullptr;
    auto hwnd = reinterpret_cast<HWND>(
        static_cast<std::uintptr_t>(std::strtoull(number.c_str(), nullptr, 10)));
    return IsWindow(hwnd) && in_tree(hwnd) ? hwnd : nullptr;
}

std::string item_path(HWND menu, int index)
{
    return path_of(menu) + "_" + std::to_string(index);
}

// The reverse of item_path: the last '_' parts the menu's path from the index. menu and index are
// written before the last checks, so they mean something only when the result is true.
bool item_at(std::string const& path, HWND& menu, int& index)
{
    size_t cut = path.rfind('_');
    // The length counts the '_' too, so at most 8 digits pass, and 99999999 still fits the int
    // that atoi returns.
    if (cut == std::string::npos || cut + 1 >= path.size() ||
        path.find_first_not_of("0123456789", cut + 1) != std::string::npos || path.size() - cut > 9)
        return false;
    bool root = false;
    menu = window_at(path.substr(0, cut), root);
    if (!menu || kind_of(menu) != Kind::menu)
        return false;
    index = std::atoi(path.c_str() + cut + 1);
    std::vector<PopupItem> items;
    int highlight = -1;
    // The index is held against the items the menu has now, so a path kept from a longer menu
    // fails.
    return popup_menu_items(menu, items, highlight) && index < static_cast<int>(items.size());
}

// Hidden windows are listed too; their states tell them apart. A menu's items are not windows and
// do not come from here.
std::vector<HWND> children_of(HWND hwnd)
{
    std::vector<HWND> out;
    if (!hwnd) {
        for (HWND top : top_level_windows())
            if (is_accessible_top_level(top))
                out.push_back(top);
        return out;
    }
    for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        out.push_back(c);
    return out;
}

// Null means the application, which is also how path_of reads it, so the result can be passed
// straight on.
HWND parent_of(HWND hwnd)
{
    // A popup's owner is no parent of it here: the menu is the application's.
    if (kind_of(hwnd) == Kind::menu)
        return nullptr;
    return GetParent(hwnd);
}

std::string name_of(HWND hwnd)
{
    // The edit box's text is its value, not its name, as with every toolkit.
    if (kind_of(hwnd) == Kind::edit)
        return {};
    return text_of(hwnd);
}

std::string text_of(HWND hwnd)
{
    if (EditModel* model = edit_model(hwnd))
        return model->text();
    // One byte more than the length leaves room for the terminator: a text of 5 gets a buffer of 6
    // and is cut back to the 5 that were copied. Negative counts are taken as 0.
    int n = GetWindowTextLength(hwnd);
    std::string text(static_cast<size_t>(std::max(0, n)) + 1, '\0');
    int got = GetWindowText(hwnd, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(std::max(0, got)));
    return text;
}

namespace {

// Stricter than the window's own visible flag: a visible button in a hidden parent is visible but
// not showing, and nothing shows in a minimised top-level.
bool showing(HWND hwnd)
{
    for (HWND w = hwnd; w; w = GetParent(w))
        if (!IsWindowVisible(w))
            return false;
    HWND top = hwnd;
    while (HWND parent = GetParent(top))
        top = parent;
    return !IsIconic(top);
}

} // namespace

// Focus is asked in two places, but for different kinds, so no state comes out twice. A frame can
// be active but is not given focused.
std::vector<State> states_of(HWND hwnd)
{
    std::vector<State> states;
    Kind kind = kind_of(hwnd);
    if (kind == Kind::frame && GetActiveWindow() == hwnd)
        states.push_back(State::active);
    if (kind == Kind::menu && GetFocus() == hwnd)
        states.push_back(State::focused);
    if (IsWindowEnabled(hwnd)) {
        states.push_back(State::enabled);
        states.push_back(State::sensitive);
    }
    if (IsWindowVisible(hwnd))
        states.push_back(State::visible);
    if (showing(hwnd))
        states.push_back(State::showing);
    if (kind == Kind::edit) {
        states.push_back(State::editable);
        states.push_back(State::single_line);
        states.push_back(State::selectable_text);
    }
    if (kind == Kind::edit || kind == Kind::button) {
        states.push_back(State::focusable);
        if (GetFocus() == hwnd)
            states.push_back(State::focused);
    }
    return states;
}

bool has_state(HWND hwnd, State state)
{
    auto states = states_of(hwnd);
    return std::find(states.begin(), states.end(), state) != states.end();
}

void state_words(std::vector<State> const& states, std::uint32_t words[2])
{
    words[0] = words[1] = 0;
    for (State s : states) {
        // selectable_text is 38, so it goes to word 1 (38 / 32) as bit 6 (38 % 32), which is 0x40.
        auto bit = static_cast<unsigned>(s);
        words[bit / 32] |= 1u << (bit % 32);
    }
}

// Every coordinate on the bus is in device pixels, as AT-SPI2 means them:
// the screen's, or the top-level's or the parent's corner subtracted from
// those. Where the display knows no screen positions (Wayland), the screen's
// are the top-level's.
namespace {

POINT origin_of(HWND hwnd, unsigned coord_type)
{
    HWND origin = nullptr;
    if (coord_type == 1) {
        origin = hwnd;
        while (HWND parent = GetParent(origin))
            origin = parent;
    } else if (coord_type == 2) {
        // A top-level or a menu has no parent here, so the origin stays null and its coordinates
        // are left as the screen's.
        origin = parent_of(hwnd);
    } else if (!screen_positions_known()) {
        return {0, 0}; // already the top-level's
    }
    if (!origin)
        return {0, 0};
    RECT o{};
    GetWindowRect(origin, &o);
    // The corner is turned into device pixels too, since on_bus subtracts it from a rectangle
    // already in them.
    RECT d = device_rect_on_screen(origin, o);
    return {d.left, d.top};
}

} // namespace

RECT extents_of(HWND hwnd, unsigned coord_type)
{
    RECT r{};
    GetWindowRect(hwnd, &r);
    return on_bus(hwnd, r, coord_type);
}

// Converting comes before subtracting. With the origin at 100,200, a device rectangle
// 110,220,210,250 becomes 10,20,110,50; its size stays the same.
RECT on_bus(HWND hwnd, RECT logical, unsigned coord_type)
{
    RECT d = device_rect_on_screen(hwnd, logical);
    POINT o = origin_of(hwnd, coord_type);
    return {d.left - o.x, d.top - o.y, d.right - o.x, d.bottom - o.y};
}

// Undoes on_bus in the opposite order: the corner is added while the point is in device pixels,
// then the sum is made logical. With the same origin, 10,20 becomes 110,220 before that.
POINT to_screen(HWND hwnd, POINT p, unsigned coord_type)
{
    POINT o = origin_of(hwnd, coord_type);
    return logical_point_on_screen(hwnd, {p.x + o.x, p.y + o.y});
}

} // namespace winsys::a11y
