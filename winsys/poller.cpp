// The wake-up and the watched file descriptors, slept on in one poll(2).
#include "winsys/poller.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace winsys {

// Turns deadlines into poll timeouts and runs each sleep as one poll over a rebuilt array, where
// wait() tells results apart by position alone. watch() and unwatch() edit two plain vectors that
// have no lock, while wake() touches just the atomic flag and the eventfd, which is why it can be
// called from another thread.
int poll_timeout(std::optional<TimePoint> until)
{
    if (!until)
        return -1;
    auto left = *until - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    // Rounding down would turn 0.3 ms left into 0, and the caller would spin until the deadline;
    // ceil gives 1.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    // The cap of 86,400,000 ms keeps the value within int, so a wait for a later deadline can
    // return before that deadline is reached.
    return static_cast<int>(std::min<std::int64_t>(ms, 24 * 3600 * 1000));
}

std::optional<TimePoint> earliest(std::optional<TimePoint> a, std::optional<TimePoint> b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return std::min(*a, *b);
}

Poller::Poller() : m_wake_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (m_wake_fd < 0)
        m_error = errno;
}

Poller::~Poller()
{
    if (m_wake_fd >= 0)
        close(m_wake_fd);
}

void Poller::watch(int fd, short events, FdWatch why)
{
    // Removing first keeps an fd at most once in each list, which awaiting() needs because it
    // compares their sizes.
    unwatch(fd);
    m_watched.push_back({fd, events, 0});
    if (why == FdWatch::standing)
        m_standing.push_back(fd);
}

void Poller::unwatch(int fd)
{
    std::erase_if(m_watched, [fd](pollfd const& p) { return p.fd == fd; });
    std::erase(m_standing, fd);
}

void Poller::wake()
{
    // The flag first: a wait that clears it before draining the counter can
    // then never miss this wake-up (see wait).
    m_woken.store(true, std::memory_order_release);
    std::uint64_t one = 1;
    // A full counter already wakes the loop; nothing more to do then.
    [[maybe_unused]] ssize_t n = write(m_wake_fd, &one, sizeof one);
}

Poller::Result Poller::wait(std::span<pollfd> own, int timeout_ms, std::deque<DisplayEvent>& out)
{
    m_fds.assign(own.begin(), own.end());
    m_fds.insert(m_fds.end(), m_watched.begin(), m_watched.end());
    m_fds.push_back({m_wake_fd, POLLIN, 0});
    Result result;
    if (poll(m_fds.data(), m_fds.size(), timeout_ms) < 0) {
        result.interrupted = true;
        return result;
    }
    for (size_t i = 0; i < own.size(); ++i)
        own[i].revents = m_fds[i].revents;
    // Walks the copy in m_fds because unwatch() below erases from m_watched. The bound leaves out
    // the wake-up: with 2 own and 3 watched fds, i runs from 2 to 4.
    for (size_t i = own.size(); i + 1 < m_fds.size(); ++i) {
        pollfd const& p = m_fds[i];
        if (!p.revents)
            continue;
        out.push_back(DisplayEvent::fd_ready(p.fd, p.revents));
        if (p.revents & POLLNVAL)
            unwatch(p.fd);
    }
    if (m_fds.back().revents & POLLIN) {
        m_woken.store(false, std::memory_order_release);
        std::uint64_t count;
        // The eventfd is non-blocking, so the read that finds the counter at zero fails and ends
        // the loop instead of hanging.
        while (read(m_wake_fd, &count, sizeof count) > 0) {
        }
        result.woken = true;
    }
    return result;
}

} // namespace winsys
