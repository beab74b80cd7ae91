// The AT-SPI2 interfaces the bridge implements, as GDBus interface
// descriptions parsed once from their D-Bus XML (the shapes published
// with at-spi2-core), so that GDBus checks every call's arguments for us.
#pragma once

#include <gio/gio.h>

namespace winsys::a11y {

// Null when name is not one of ours. Owned here, valid until the process ends.
GDBusInterfaceInfo* interface_info(const char* name);

inline constexpr const char* accessible_iface = "org.a11y.atspi.Accessible";
inline constexpr const char* application_iface = "org.a11y.atspi.Application";
inline constexpr const char* component_iface = "org.a11y.atspi.Component";
inline constexpr const char* text_iface = "org.a11y.atspi.Text";
inline constexpr const char* editable_text_iface = "org.a11y.atspi.EditableText";
inline constexpr const char* action_iface = "org.a11y.atspi.Action";
inline constexpr const char* cache_iface = "org.a11y.atspi.Cache";

} // namespace winsys::a11y
