// One poll(2) on everything. Callbacks may watch, unwatch, set deadlines and
// post work as they run: each is looked up again before it is called, so
// that one unwatched by an earlier callback of the same turn is not called.
#include "winsys/boundary/poller.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace winsys {

int poll_timeout(std::optional<TimePoint> until)
{
    if (!until)
        return -1;
    auto left = *until - Clock::now();
    if (left <= Clock::duration::zero())
        return 0;
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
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
    for (Watch& w : m_watches)
        if (w.deferred)
            *w.callback = nullptr; // events still queued run nothing
    if (m_wake_fd >= 0)
        close(m_wake_fd);
}

void Poller::add(int fd, short events, FdWatch why, bool deferred, Callback callback)
{
    forget(fd, true);
    m_watches.push_back(
        {fd, events, why, deferred, std::make_shared<Callback>(std::move(callback))});
}

void Poller::watch(int fd, short events, FdWatch why, Callback callback)
{
    add(fd, events, why, false, std::move(callback));
}

void Poller::watch_deferred(int fd, short events, FdWatch why, Callback callback)
{
    add(fd, events, why, true, std::move(callback));
}

void Poller::unwatch(int fd)
{
    forget(fd, true);
}

void Poller::forget(int fd, bool silence)
{
    std::erase_if(m_watches, [fd, silence](Watch& w) {
        if (w.fd != fd)
            return false;
        if (silence && w.deferred)
            *w.callback = nullptr;
        return true;
    });
}

bool Poller::awaiting() const
{
    return std::any_of(m_watches.begin(), m_watches.end(),
                       [](Watch const& w) { return w.why == FdWatch::awaited; });
}

void Poller::set_deadline(void const* owner, std::optional<TimePoint> when,
                          std::function<void()> due)
{
    std::erase_if(m_deadlines, [owner](Deadline const& d) { return d.owner == owner; });
    if (when)
        m_deadlines.push_back({owner, *when, std::move(due)});
}

std::optional<TimePoint> Poller::next_deadline() const
{
    std::optional<TimePoint> next;
    for (Deadline const& d : m_deadlines)
        next = earliest(next, d.when);
    return next;
}

void Poller::post(std::function<void()> work)
{
    m_posted.push_back(std::move(work));
}

bool Poller::run_due(TimePoint now)
{
    bool ran = false;
    while (!m_posted.empty()) {
        std::function<void()> work = std::move(m_posted.front());
        m_posted.pop_front();
        work();
        ran = true;
    }
    // Taken out before they run: a callback may set its deadline anew.
    std::vector<Deadline> due;
    std::erase_if(m_deadlines, [&](Deadline& d) {
        if (d.when > now)
            return false;
        due.push_back(std::move(d));
        return true;
    });
    for (Deadline& d : due)
        d.due();
    return ran || !due.empty();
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
    for (Watch const& w : m_watches)
        m_fds.push_back({w.fd, w.events, 0});
    m_fds.push_back({m_wake_fd, POLLIN, 0});
    Result result;
    if (poll(m_fds.data(), m_fds.size(), m_posted.empty() ? timeout_ms : 0) < 0) {
        result.interrupted = true;
        return result;
    }
    for (size_t i = 0; i < own.size(); ++i)
        own[i].revents = m_fds[i].revents;
    if (m_fds.back().revents & POLLIN) {
        m_woken.store(false, std::memory_order_release);
        std::uint64_t count;
        while (read(m_wake_fd, &count, sizeof count) > 0) {
        }
        result.woken = true;
    }
    // The ready ones first, then their callbacks, each only if it is still
    // the one watched for its fd.
    std::vector<std::pair<pollfd, std::shared_ptr<Callback>>> ready;
    for (size_t i = own.size(); i + 1 < m_fds.size(); ++i)
        if (m_fds[i].revents)
            for (Watch const& w : m_watches)
                if (w.fd == m_fds[i].fd)
                    ready.emplace_back(m_fds[i], w.callback);
    for (auto& entry : ready) {
        pollfd const& p = entry.first;
        std::shared_ptr<Callback> const& callback = entry.second;
        auto it = std::find_if(m_watches.begin(), m_watches.end(),
                               [&callback](Watch const& w) { return w.callback == callback; });
        if (it == m_watches.end())
            continue; // unwatched by an earlier callback of this turn
        bool deferred = it->deferred;
        if (p.revents & POLLNVAL)
            forget(p.fd, false); // closed while watched: told once, then forgotten
        if (deferred)
            out.push_back(DisplayEvent::fd_ready(p.fd, p.revents, callback));
        else
            (*callback)(p.revents);
    }
    return result;
}

} // namespace winsys
