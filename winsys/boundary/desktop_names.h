// What the desktop's names mean, the same on every display: a theme's name
// for its colours, and the cursor's theme, size and image names. Each
// display reads the names its own way (XSETTINGS and resources on X11, the
// settings portal on Wayland); what they mean is decided here once.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "winsys/boundary/desktop_settings.h"
#include "winsys/boundary/display.h"

namespace winsys {

// ASCII letters compared without case, as theme and resource names are.
bool same_letters(std::string_view a, std::string_view b);
bool ends_with_letters(std::string_view s, std::string_view tail);

// The colours a GTK theme's name asks for ("HighContrast", "Adwaita-dark"),
// with what else the desktop says: that it prefers dark, that it wants high
// contrast. High contrast on dark is the inverse one.
ColourScheme colour_scheme_of(std::string_view theme, bool prefers_dark, bool high_contrast);

// The cursor theme and size the user set for this program in the
// environment; they come before whatever the desktop says.
struct CursorEnvironment {
    std::string theme; // XCURSOR_THEME
    std::string size;  // XCURSOR_SIZE
    static CursorEnvironment from_process();
};
// Puts the environment's cursor theme and size over the desktop's, each
// where it says something usable.
void apply_cursor_environment(DesktopSettings&, CursorEnvironment const&);

// A cursor theme's size where nobody says one, in logical pixels.
constexpr int default_cursor_size = 24;
// The names to look a shape up by in a cursor theme: the traditional X
// name first, then the freedesktop one.
std::array<char const*, 2> cursor_names(CursorShape);

} // namespace winsys
