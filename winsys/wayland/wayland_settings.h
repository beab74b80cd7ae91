// The desktop's settings on Wayland, where there is no XSETTINGS: the
// settings portal on the session bus, read once the first paint is done and
// followed while it changes. Its GLib context is run from the display's
// poller: its file descriptors are watched there, and nothing wakes for it
// while the bus is quiet. Without a session bus nothing is started at all.
#pragma once

#include <functional>
#include <memory>

#include "winsys/boundary/desktop_settings.h"

namespace winsys {

class GlibPump;
class Poller;
class PortalSettings;

class WaylandSettings {
public:
    // changed: what settings() answers has changed.
    WaylandSettings(Poller&, std::function<void()> changed);
    ~WaylandSettings();
    WaylandSettings(WaylandSettings const&) = delete;
    WaylandSettings& operator=(WaylandSettings const&) = delete;

    // Starts reading the portal, once: a no-op after the first call, and
    // without DBUS_SESSION_BUS_ADDRESS.
    void start();
    // The portal's settings once it has said them; the defaults before,
    // without a portal and without a bus.
    DesktopSettings settings() const;

private:
    Poller& m_poller;
    std::function<void()> m_changed;
    bool m_started = false;
    std::unique_ptr<GlibPump> m_pump;
    std::unique_ptr<PortalSettings> m_portal;
};

} // namespace winsys
