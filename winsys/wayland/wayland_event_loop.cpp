// The event loop: what libwayland has queued is dispatched into DisplayEvents
// before sleeping, and the sleep is one poll() on the connection (for
// writing too while the socket is full), the clipboard's pipes, the settings
// portal's D-Bus connection, the wake-up and the watched file descriptors,
// until the caller's deadline, a key's next repeat, a finger's long press or a
// clipboard transfer's.
// Nothing else wakes the process.
#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "winsys/wayland/wayland_clipboard.h"
#include "winsys/wayland/wayland_display.h"
#include "winsys/wayland/wayland_keyboard.h"
#include "winsys/wayland/wayland_settings.h"
#include "winsys/wayland/wayland_touch.h"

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

std::optional<TimePoint> WaylandDisplay::own_deadline() const
{
    std::optional<TimePoint> d = m_clipboard->next_deadline();
    if (m_keyboard)
        d = earliest(d, m_keyboard->next_repeat());
    if (m_touch)
        d = earliest(d, m_touch->next_long_press());
    return d;
}

Display::Wait WaylandDisplay::wait_event(DisplayEvent& out, std::optional<TimePoint> deadline)
{
    std::vector<pollfd> own;
    for (;;) {
        if (!m_pending.empty()) {
            out = std::move(m_pending.front());
            m_pending.pop_front();
            return Wait::event;
        }
        dispatch_pending();
        if (!m_pending.empty())
            continue;
        TimePoint now = Clock::now();
        if (m_keyboard)
            m_keyboard->repeat_due(now);
        if (m_touch)
            m_touch->long_press_due(now);
        m_clipboard->expire(now);
        // The desktop's settings cost the first paint nothing: they are
        // asked for at the first sleep after it.
        if (painted())
            m_settings->start();
        m_settings->run();
        if (!m_pending.empty())
            continue;

        // libwayland's way of reading from a loop of one's own: announce
        // the read, sleep, then read or cancel.
        while (wl_display_prepare_read(m_display) != 0)
            dispatch_pending();
        if (!m_pending.empty()) {
            wl_display_cancel_read(m_display);
            continue;
        }
        bool flushed = flush();
        bool due = deadline && *deadline <= now;
        own.clear();
        own.push_back({wl_display_get_fd(m_display),
                       static_cast<short>(POLLIN | (flushed ? 0 : POLLOUT)), 0});
        m_clipboard->poll_fds(own);
        size_t settings_fds = own.size();
        m_settings->poll_fds(own);
        due = due || m_settings->work();
        int timeout = due ? 0 : poll_timeout(earliest(deadline, own_deadline()));
        Poller::Result r = m_poller.wait(own, timeout, m_pending);
        short revents = own[0].revents;
        if (revents & POLLIN) {
            if (wl_display_read_events(m_display) < 0)
                fail_connection();
        } else {
            wl_display_cancel_read(m_display);
            if (revents & (POLLHUP | POLLERR | POLLNVAL))
                fail_connection();
        }
        if (r.interrupted)
            continue;
        std::span<pollfd const> polled(own);
        m_clipboard->ready(polled.subspan(1, settings_fds - 1));
        m_settings->ready(polled.subspan(settings_fds));
        dispatch_pending();
        if (!m_pending.empty())
            continue;
        if (r.woken)
            return Wait::timeout;
        if (deadline && *deadline <= Clock::now())
            return Wait::timeout;
    }
}

} // namespace winsys
