// The window system's windows as AT-SPI2 sees them: which windows are
// accessible objects, their object paths, roles, names, states, texts and
// extents, read from the window system each time they are asked for, so
// nothing is cached that could go stale. No D-Bus here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "winsys/types.h"

namespace winsys::a11y {

inline constexpr const char* root_path = "/org/a11y/atspi/accessible/root";
inline constexpr const char* path_prefix = "/org/a11y/atspi/accessible/";
inline constexpr const char* null_path = "/org/a11y/atspi/null";

// The AT-SPI2 roles we use (AtspiRole).
enum class Role : std::uint32_t {
    frame = 23,
    label = 29,
    menu_item = 35,
    popup_menu = 41,
    push_button = 43,
    separator = 50,
    application = 75,
    entry = 79,
    unknown = 0,
};

// The AT-SPI2 states we report (AtspiStateType), as bit numbers.
enum class State : unsigned {
    active = 1,
    editable = 7,
    enabled = 8,
    focusable = 11,
    focused = 12,
    selectable = 22,
    selected = 23,
    sensitive = 24,
    showing = 25,
    single_line = 26,
    visible = 30,
    selectable_text = 38,
};

// What kind of control a window is, from its class.
enum class Kind { frame, edit, label, button, menu, other };

Kind kind_of(HWND);
Role role_of(HWND); // the application is the root path, not a window
const char* role_name(Role);

// Null HWND stands for the application (the root).
std::string path_of(HWND);
// The window a path names, if it is one of ours and still exists;
// is_root says the path is the application's.
HWND window_at(std::string const& path, bool& is_root);

// The application's children are the top-levels that are not popups.
std::vector<HWND> children_of(HWND); // null: the application's
HWND parent_of(HWND);                // null for a top-level (the application)

std::string name_of(HWND);
std::vector<State> states_of(HWND);
bool has_state(HWND, State);
// A state set as AT-SPI2's two 32-bit words.
void state_words(std::vector<State> const&, std::uint32_t words[2]);

// An open popup menu's items are objects of their own, below the menu: a
// path names the menu's window and the item's index.
std::string item_path(HWND menu, int index);
// The menu and the item a path names, if it is an item of an open menu.
bool item_at(std::string const& path, HWND& menu, int& index);

// The window's own text: for the edit box its model's, else its window text.
std::string text_of(HWND);

// The window's rectangle in device pixels; coord_type as AT-SPI2's: 0
// screen (on a display that knows no screen positions, the top-level's), 1
// its top-level's, 2 its parent's.
RECT extents_of(HWND, unsigned coord_type);
// A logical screen rectangle of (or in) hwnd, so.
RECT on_bus(HWND, RECT logical, unsigned coord_type);
// A point in coord_type coordinates of hwnd, as logical screen coordinates.
POINT to_screen(HWND, POINT, unsigned coord_type);

} // namespace winsys::a11y
