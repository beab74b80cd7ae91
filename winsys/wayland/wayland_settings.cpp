// The portal's reader on the display's loop. The pump's watches and posted
// work are kept here; a callback may change the watches (the pump watches
// anew after each run), so each is copied out before it is called.
#include "winsys/wayland/wayland_settings.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "winsys/glib_pump.h"
#include "winsys/portal/portal_settings.h"
#include "winsys/session_bus.h"

namespace winsys {

WaylandSettings::WaylandSettings(std::function<void()> changed) : m_changed(std::move(changed)) {}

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
    m_pump = std::make_unique<GlibPump>(GlibPumpLoop{
        [this](int fd, short events, std::function<void(short)> callback) {
            auto same = [fd](Watch const& w) { return w.fd == fd; };
            auto it = std::find_if(m_watches.begin(), m_watches.end(), same);
            if (it != m_watches.end())
                *it = {fd, events, std::move(callback)};
            else
                m_watches.push_back({fd, events, std::move(callback)});
            return true;
        },
        [this](int fd) { std::erase_if(m_watches, [fd](Watch const& w) { return w.fd == fd; }); },
        [this](std::function<void()> work) {
            m_work.push_back(std::move(work));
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

void WaylandSettings::poll_fds(std::vector<pollfd>& fds) const
{
    for (Watch const& w : m_watches)
        fds.push_back({w.fd, w.events, 0});
}

void WaylandSettings::run()
{
    while (!m_work.empty()) {
        std::function<void()> work = std::move(m_work.front());
        m_work.pop_front();
        work();
    }
}

void WaylandSettings::ready(std::span<pollfd const> fds)
{
    for (pollfd const& p : fds) {
        if (!p.revents)
            continue;
        auto it = std::find_if(m_watches.begin(), m_watches.end(),
                               [&](Watch const& w) { return w.fd == p.fd; });
        if (it == m_watches.end())
            continue; // no longer watched: an earlier callback saw to it
        std::function<void(short)> callback = it->callback;
        callback(p.revents);
    }
}

} // namespace winsys
