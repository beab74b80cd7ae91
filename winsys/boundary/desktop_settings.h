// What the desktop says about how things should look, as a display reads it
// (XSETTINGS and X resources on X11, the settings portal on Wayland). Every
// field has a "the desktop says nothing" value, and then the window system
// keeps its own fixed choice, so that pixels stay repeatable without a
// desktop. The scale is not here: it belongs to each top-level (configure).
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace winsys {

enum class ColourScheme { light, dark, high_contrast, high_contrast_inverse };

enum class HintStyle { none, slight, medium, full };
enum class SubpixelOrder { none, rgb, bgr, vrgb, vbgr };

struct FontRendering {
    std::optional<bool> antialias;
    std::optional<bool> hinting;
    std::optional<HintStyle> hint_style;
    std::optional<SubpixelOrder> subpixel_order;
    friend bool operator==(FontRendering const&, FontRendering const&) = default;
};

struct DesktopSettings {
    std::string font; // a pango font description ("DejaVu Serif 12"); empty: the default
    FontRendering rendering;
    ColourScheme colours = ColourScheme::light;
    std::string cursor_theme; // empty: the display's own choice
    int cursor_size = 0;      // logical pixels; 0: the display's own choice
    // The caret's blink period (0: it does not blink) and the longest time
    // between the clicks of a double click, as the desktop says them.
    std::optional<std::chrono::milliseconds> caret_blink_time;
    std::optional<std::chrono::milliseconds> double_click_time;
    friend bool operator==(DesktopSettings const&, DesktopSettings const&) = default;
};

} // namespace winsys
