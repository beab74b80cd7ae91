// The event loop: what libwayland has queued is dispatched into DisplayEvents
// before sleeping, and the sleep is the poller's (poller.h), on the
// connection (for writing too while the socket is full) and whatever is
// registered there (the clipboard's pipes, the settings portal's D-Bus
// connection, the window system's watches), until the caller's deadline or
// the poller's own (a key's next repeat, a finger's long press, a clipboard transfer's). Nothing
// else wakes the process.
#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "winsys/wayland/wayland_clipboard.h"
#include "winsys/wayland/wayland_display.h"
#include "winsys/wayland/wayland_keyboard.h"
#include "winsys/wayland/wayland_settings.h"
#include "winsys/wayland/wayland_touch.h"
#include "winsys/wayland/wayland_window.h"

namespace winsys {

void WaylandDisplay::dispatch_pending()
{
    if (wl_display_dispatch_pending(m_display) < 0)
        fail_connection();
}

bool WaylandDisplay::flush()
{
    while (wl_display_flush(m_display) < 0) {
        if (errno == EAGAIN)
            return false;
        if (errno != EINTR)
            fail_connection();
    }
    return true;
}

Display::Wait WaylandDisplay::wait_event(DisplayEvent& out, std::optional<TimePoint> deadline)
{
    for (;;) {
        if (!m_pending.empty()) {
            out = std::move(m_pending.front());
            m_pending.pop_front();
            return Wait::event;
        }
        dispatch_pending();
        if (!m_pending.empty())
            continue;
        // The desktop's settings cost the first paint nothing: they are
        // asked for at the first sleep after it.
        if (painted())
            m_settings->start();
        TimePoint now = Clock::now();
        if (m_poller.run_due(now))
            continue; // what ran may have pushed events or sent requests
        bool due = deadline && *deadline <= now;
        Poller::Result r =
            sleep_and_read(due ? 0 : poll_timeout(earliest(deadline, m_poller.next_deadline())));
        if (r.interrupted || !m_pending.empty())
            continue;
        if (r.woken || (deadline && *deadline <= Clock::now()))
            return Wait::timeout;
    }
}

Poller::Result WaylandDisplay::sleep_and_read(int timeout_ms)
{
    // libwayland's way of reading from a loop of one's own: announce the
    // read, sleep, then read or cancel.
    while (wl_display_prepare_read(m_display) != 0)
        dispatch_pending();
    if (!m_pending.empty()) {
        wl_display_cancel_read(m_display);
        return {};
    }
    bool flushed = flush();
    pollfd connection{wl_display_get_fd(m_display),
                      static_cast<short>(POLLIN | (flushed ? 0 : POLLOUT)), 0};
    Poller::Result r = m_poller.wait({&connection, 1}, timeout_ms, m_pending);
    if (connection.revents & POLLIN) {
        if (wl_display_read_events(m_display) < 0)
            fail_connection();
    } else {
        wl_display_cancel_read(m_display);
        if (connection.revents & (POLLHUP | POLLERR | POLLNVAL))
            fail_connection();
    }
    dispatch_pending();
    return r;
}

void WaylandDisplay::read_now()
{
    while (wl_display_prepare_read(m_display) != 0)
        dispatch_pending();
    flush();
    pollfd connection{wl_display_get_fd(m_display), POLLIN, 0};
    if (poll(&connection, 1, 0) > 0 && (connection.revents & POLLIN)) {
        if (wl_display_read_events(m_display) < 0)
            fail_connection();
    } else {
        wl_display_cancel_read(m_display);
    }
    dispatch_pending();
}

} // namespace winsys
