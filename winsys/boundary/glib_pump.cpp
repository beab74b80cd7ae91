// Runs the private context in its loop. We keep the context
// acquired for its whole life: GLib then signals the context's wake-up when
// another thread (GDBus's worker) attaches a source, which is what makes the
// worker's replies reach us as a readable fd instead of needing a poll.
#include "winsys/boundary/glib_pump.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace winsys {

GlibPump::GlibPump(GlibPumpLoop loop) : m_loop(std::move(loop)), m_context(g_main_context_new())
{
    g_main_context_acquire(m_context);
    m_timer_fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_timer_fd >= 0)
        m_loop.watch(m_timer_fd, POLLIN, [this](short) {
            uint64_t expirations;
            [[maybe_unused]] ssize_t n = read(m_timer_fd, &expirations, sizeof expirations);
            run();
        });
}

GlibPump::~GlibPump()
{
    unwatch_all();
    if (m_timer_fd >= 0) {
        m_loop.unwatch(m_timer_fd);
        close(m_timer_fd);
    }
    g_main_context_release(m_context);
    g_main_context_unref(m_context);
}

void GlibPump::schedule()
{
    if (m_scheduled || m_running)
        return;
    m_scheduled = true;
    m_loop.post([this] {
        m_scheduled = false;
        run();
    });
}

void GlibPump::drain()
{
    g_main_context_push_thread_default(m_context);
    while (g_main_context_pending(m_context))
        g_main_context_iteration(m_context, FALSE);
    g_main_context_pop_thread_default(m_context);
}

void GlibPump::run()
{
    if (m_running)
        return; // a dispatch of ours reached the loop again: it will look once more
    m_running = true;
    // The callbacks run with the context as the thread's default, so that
    // the calls they make answer here too.
    g_main_context_push_thread_default(m_context);
    // Dispatch until nothing is ready without waiting; a callback may make
    // more ready at once (a reply handler that sends the next call).
    for (int round = 0; round < 64; ++round) {
        gint priority = 0;
        g_main_context_prepare(m_context, &priority);
        gint timeout = 0;
        int n = g_main_context_query(m_context, priority, &timeout, m_fds.data(),
                                     static_cast<gint>(m_fds.size()));
        if (n > static_cast<int>(m_fds.size())) {
            m_fds.resize(n);
            g_main_context_query(m_context, priority, &timeout, m_fds.data(), n);
        }
        m_fds.resize(n);
        // Look at the fds as they are now, without sleeping.
        std::vector<pollfd> fds;
        for (GPollFD const& f : m_fds)
            fds.push_back({f.fd, static_cast<short>(f.events), 0});
        if (!fds.empty())
            poll(fds.data(), fds.size(), 0);
        for (size_t i = 0; i < fds.size(); ++i)
            m_fds[i].revents = static_cast<gushort>(fds[i].revents);
        bool ready = g_main_context_check(m_context, priority, m_fds.data(), n);
        if (ready)
            g_main_context_dispatch(m_context);
        if (!ready && timeout != 0)
            break;
    }
    g_main_context_pop_thread_default(m_context);
    m_running = false;
    watch();
}

void GlibPump::watch()
{
    gint priority = 0;
    g_main_context_prepare(m_context, &priority);
    gint timeout = -1;
    int n = g_main_context_query(m_context, G_MAXINT, &timeout, m_fds.data(),
                                 static_cast<gint>(m_fds.size()));
    if (n > static_cast<int>(m_fds.size())) {
        m_fds.resize(n);
        g_main_context_query(m_context, G_MAXINT, &timeout, m_fds.data(), n);
    }
    m_fds.resize(n);
    // The sources' check stage expects a poll to have happened: give it an
    // empty one, so the next prepare starts a fresh round.
    for (GPollFD& f : m_fds)
        f.revents = 0;
    g_main_context_check(m_context, G_MAXINT, m_fds.data(), n);

    unwatch_all();
    for (GPollFD const& f : m_fds) {
        if (std::find(m_watched.begin(), m_watched.end(), f.fd) != m_watched.end())
            continue;
        short events = static_cast<short>(f.events & (POLLIN | POLLOUT | POLLPRI));
        if (m_loop.watch(f.fd, events, [this](short) { run(); }))
            m_watched.push_back(f.fd);
    }
    if (m_timer_fd >= 0) {
        itimerspec when{};
        if (timeout == 0)
            when.it_value.tv_nsec = 1; // ready now: the soonest a timerfd can say
        else if (timeout > 0) {
            when.it_value.tv_sec = timeout / 1000;
            when.it_value.tv_nsec = (timeout % 1000) * 1000000L;
        }
        timerfd_settime(m_timer_fd, 0, &when, nullptr); // all zero disarms it
    }
}

void GlibPump::unwatch_all()
{
    for (int fd : m_watched)
        m_loop.unwatch(fd);
    m_watched.clear();
}

} // namespace winsys
