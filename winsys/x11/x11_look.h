// The desktop's look as an X11 session announces it, read without the
// server: XSETTINGS first, then the Xft and Xcursor resources, and for the
// cursor theme the environment before both, in the order GTK takes them. A
// value that cannot be read says nothing, and the default stays.
#pragma once

#include <string>

#include "winsys/boundary/desktop_names.h"
#include "winsys/boundary/desktop_settings.h"
#include "winsys/x11/x11_settings.h"

namespace winsys {

DesktopSettings desktop_settings_from(X11Settings::Values const& xsettings,
                                      std::string const& resources, CursorEnvironment const&);

} // namespace winsys
