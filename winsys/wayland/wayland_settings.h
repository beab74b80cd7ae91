// The desktop's settings on Wayland, where there is no XSETTINGS: the
// settings portal on the session bus, read once the first paint is done and
// followed while it changes. Its GLib context is run from the display's own
// sleep: its file descriptors join the poll, and nothing wakes for it while
// the bus is quiet. Without a session bus nothing is started at all.
#pragma once

#include <poll.h>

#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "winsys/desktop_settings.h"

namespace winsys {

class GlibPump;
class PortalSettings;

class WaylandSettings {
public:
    // changed: what settings() answers has changed.
    explicit WaylandSettings(std::function<void()> changed);
    ~WaylandSettings();
    WaylandSettings(WaylandSettings const&) = delete;
    WaylandSettings& operator=(WaylandSettings const&) = delete;

    // Starts reading the portal, once: a no-op after the first call, and
    // without DBUS_SESSION_BUS_ADDRESS.
    void start();
    // The portal's settings once it has said them; the defaults before,
    // without a portal and without a bus.
    DesktopSettings settings() const;

    // For the display's sleep: the fds to poll are appended to fds; work()
    // says whether something is to be done without sleeping, run() does it,
    // and ready() takes the polled fds back (the ones poll_fds appended, in
    // their order) and runs what waited for them.
    void poll_fds(std::vector<pollfd>& fds) const;
    bool work() const { return !m_work.empty(); }
    void run();
    void ready(std::span<pollfd const> fds);

private:
    struct Watch {
        int fd;
        short events;
        std::function<void(short)> callback;
    };

    std::function<void()> m_changed;
    bool m_started = false;
    std::vector<Watch> m_watches;
    std::deque<std::function<void()>> m_work;
    std::unique_ptr<GlibPump> m_pump;
    std::unique_ptr<PortalSettings> m_portal;
};

} // namespace winsys
