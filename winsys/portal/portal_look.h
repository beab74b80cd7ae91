// The desktop's look as the settings portal (org.freedesktop.portal.Settings)
// gives it, read without a bus: the namespaces of ReadAll, a{sa{sv}}, as the
// portal passes them from the desktop (org.freedesktop.appearance and GNOME's
// interface settings), turned into DesktopSettings. Unknown values say
// nothing, and the default stays.
#pragma once

#include <glib.h>

#include "winsys/boundary/desktop_settings.h"

namespace winsys {

// The namespaces the settings come from.
inline constexpr char const* portal_namespaces[] = {
    "org.freedesktop.appearance",
    "org.gnome.desktop.interface",
    "org.gnome.desktop.a11y.interface",
};

struct PortalKey {
    char const* ns;
    char const* key;
};

// Every key desktop_settings_from_portal reads, each asked for on its own.
inline constexpr PortalKey portal_keys[] = {
    {"org.freedesktop.appearance", "color-scheme"},
    {"org.gnome.desktop.interface", "font-name"},
    {"org.gnome.desktop.interface", "font-antialiasing"},
    {"org.gnome.desktop.interface", "font-hinting"},
    {"org.gnome.desktop.interface", "font-rgba-order"},
    {"org.gnome.desktop.interface", "gtk-theme"},
    {"org.gnome.desktop.interface", "cursor-theme"},
    {"org.gnome.desktop.interface", "cursor-size"},
    {"org.gnome.desktop.a11y.interface", "high-contrast"},
};

// all: a{sa{sv}}, the namespaces with their keys; anything else gives the
// defaults.
DesktopSettings desktop_settings_from_portal(GVariant* all);

} // namespace winsys
