// The portal's reader on the display's loop: the pump's watches and posted
// work go to the display's poller. Nothing waits for the bus, so its watches
// are standing ones.
#include "winsys/wayland/wayland_settings.h"

#include <cstdlib>
#include <utility>

#include "winsys/boundary/glib_pump.h"
#include "winsys/boundary/poller.h"
#include "winsys/boundary/session_bus.h"
#include "winsys/portal/portal_settings.h"

namespace winsys {

WaylandSettings::WaylandSettings(Poller& poller, std::function<void()> changed)
    : m_poller(poller), m_changed(std::move(changed))
{
}

WaylandSettings::~WaylandSettings()
{
    // The reader cancels its calls; their callbacks end in the pump, which
    // goes after it.
    m_portal.reset();
    if (m_pump)
        m_pump->drain();
    m_pump.reset();
}

void WaylandSettings::start()
{
    if (m_started)
        return;
    m_started = true;
    if (session_bus_address().empty())
        return;
    m_pump = std::make_unique<GlibPump>(
        GlibPumpLoop{[this](int fd, short events, std::function<void(short)> callback) {
                         m_poller.watch(fd, events, FdWatch::standing, std::move(callback));
                         return true;
                     },
                     [this](int fd) { m_poller.unwatch(fd); },
                     [this](std::function<void()> work) {
                         m_poller.post(std::move(work));
                         return true;
                     }});
    m_portal = std::make_unique<PortalSettings>([this] { m_changed(); });
    g_main_context_push_thread_default(m_pump->context());
    bool asking = m_portal->start();
    g_main_context_pop_thread_default(m_pump->context());
    if (asking) {
        m_pump->schedule();
        return;
    }
    m_portal.reset();
    m_pump.reset();
}

DesktopSettings WaylandSettings::settings() const
{
    return m_portal ? m_portal->settings() : DesktopSettings{};
}

} // namespace winsys
