// How text is rasterised: the desktop's antialiasing, hinting and subpixel
// order as cairo font options. Where the desktop says nothing, the window
// system's fixed choice stands (greyscale antialiasing, slight hinting,
// hinted metrics), so pixels are repeatable without a desktop.
#pragma once

#include <cairo.h>

#include "winsys/boundary/desktop_settings.h"

namespace winsys {

void set_font_rendering(cairo_font_options_t*, FontRendering const&);

} // namespace winsys
