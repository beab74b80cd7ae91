// The desktop's settings as the window system follows them: asked of the
// display when the theme first needs them (the first window measuring its
// text), and again at each settings_changed, when every window hears
// WM_SETTINGCHANGE, re-measures, and is repainted whole.
#pragma once

#include <pango/pango.h>

#include <string>

#include "winsys/boundary/desktop_settings.h"

namespace winsys {

// What the theme draws with now; the defaults while no display is open.
DesktopSettings const& desktop_look();
// The caret's blink period (0: no blinking) and the double-click time: the
// desktop's, within what makes sense, else the window system's own.
std::chrono::milliseconds caret_blink_time();
std::chrono::milliseconds double_click_time();
// The display said its settings changed.
void follow_desktop_settings();

// The system font for a desktop's font description: "Sans 9" with whatever
// the description names put over it. The caller frees it.
PangoFontDescription* desktop_font(std::string const& description);

} // namespace winsys
