// The desktop's look as the settings portal (org.freedesktop.portal.Settings)
// gives it, read without a bus: the namespaces of ReadAll, a{sa{sv}}, as the
// portal passes them from the desktop (org.freedesktop.appearance and GNOME's
// interface settings), turned into DesktopSettings. Unknown values say
// nothing, and the default stays.
#pragma once

#include <glib.h>

#include "winsys/desktop_settings.h"

namespace winsys {

// The namespaces asked for, in ReadAll's argument order.
inline constexpr char const* portal_namespaces[] = {
    "org.freedesktop.appearance",
    "org.gnome.desktop.interface",
    "org.gnome.desktop.a11y.interface",
};

// all: a{sa{sv}}, the namespaces with their keys; anything else gives the
// defaults.
DesktopSettings desktop_settings_from_portal(GVariant* all);

} // namespace winsys
