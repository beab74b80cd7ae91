// What the window system keeps of the desktop's look while a display is
// open: the settings as last read from it, the palette, the system font and
// a pango context per scale. It lives in the window system's State and goes
// with it (theme.cpp and desktop_look.cpp use it).
#pragma once

#include <pango/pango.h>

#include <optional>
#include <vector>

#include "winsys/boundary/desktop_settings.h"
#include "winsys/types.h"

namespace winsys {

// The text context of one scale, with the line metrics of the system font on it.
struct TextContext {
    double scale = 1.0;
    PangoContext* context = nullptr;
    int line_height = 0;   // logical pixels
    int line_baseline = 0; // of a line of the system font, from its top, in pango units
};

struct LookState {
    std::optional<DesktopSettings> settings; // read from the display when first needed
    COLORREF const* colours = nullptr;       // the palette, chosen when first drawn from
    PangoFontDescription* font = nullptr;    // the system font, made when first used
    // A window system sees one scale, or two while a window moves between
    // screens: a short list.
    std::vector<TextContext> contexts;

    LookState() = default;
    ~LookState() { clear(); }
    LookState(LookState const&) = delete;
    LookState& operator=(LookState const&) = delete;
    void clear();
};

// The open display's; without one, a look of the defaults.
LookState& look_state();

} // namespace winsys
