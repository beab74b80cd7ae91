// How the window system picks its display from a table: each row a name and
// an open function that gives the display or one line on why it cannot. The
// table itself is winsys/display_table/displays.cpp, outside the core, so that the core
// knows no display by name.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "winsys/boundary/display.h"

namespace winsys {

struct DisplayChoice {
    std::string_view name; // what WINSYS_DISPLAY calls it
    // The display, or null with reason set to one line without the name.
    std::unique_ptr<Display> (*open)(std::string& reason);
    // Tried only when WINSYS_DISPLAY names it: a display that no user could
    // see or type into must never be picked because nothing else opened.
    bool only_when_named = false;
    // When set, tried unnamed only while this says the environment names its
    // server (WAYLAND_DISPLAY): a display the session does not announce is
    // not the session's display, and its failing to open is no news.
    bool (*announced)() = nullptr;
};

// The display that wanted names (any case), or when wanted is empty the first
// row that opens, in table order. Null and a one-line error when none does.
std::unique_ptr<Display> choose_display(std::span<DisplayChoice const> table,
                                        std::string_view wanted, std::string& error);

// Chooses with $WINSYS_DISPLAY and makes the window system run on the
// display, unless one is open already; open_display is this on the build's
// own table.
bool open_display_from(std::span<DisplayChoice const> table, std::string& error);

} // namespace winsys
