// The system colours of each colour scheme the desktop can ask for: the
// classic light one, a dark one, and high contrast on white and on black.
#pragma once

#include "winsys/boundary/desktop_settings.h"
#include "winsys/constants.h"
#include "winsys/types.h"

namespace winsys {

// COLOR_COUNT colours, indexed by COLOR_x.
COLORREF const* palette(ColourScheme);

} // namespace winsys
