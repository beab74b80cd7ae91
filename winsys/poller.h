// What a display's blocking wait sleeps on besides its own connection: the
// wake-up (an eventfd that wake() writes, from any thread) and the file
// descriptors the window system watches. Every display sleeps through this,
// so watching is written once. A ready fd comes up as an fd_ready event; the
// window system, not the display, runs whatever is waiting for it.
#pragma once

#include <poll.h>

#include <atomic>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "winsys/display.h"

namespace winsys {

// poll(2)'s timeout for sleeping until a deadline: -1 for none, rounded up
// to whole milliseconds (waking a little early would only mean another sleep).
int poll_timeout(std::optional<TimePoint> until);
// The sooner of two deadlines; none when neither is set.
std::optional<TimePoint> earliest(std::optional<TimePoint> a, std::optional<TimePoint> b);

class Poller {
public:
    Poller();
    ~Poller();
    Poller(Poller const&) = delete;
    Poller& operator=(Poller const&) = delete;

    // Whether the wake-up exists; when not, error() is the errno of its making.
    bool ok() const { return m_wake_fd >= 0; }
    int error() const { return m_error; }

    // events as for poll(2); watching an fd again replaces its events and why.
    void watch(int fd, short events, FdWatch why);
    void unwatch(int fd);
    bool watching() const { return !m_watched.empty(); }
    // Whether a watched fd is one the session waits for (FdWatch::awaited).
    bool awaiting() const { return m_watched.size() > m_standing.size(); }

    // Makes a wait in progress, or the next one, return. Safe from any thread.
    void wake();
    // Whether a wake() has come that no wait has taken yet.
    bool woken() const { return m_woken.load(std::memory_order_acquire); }

    struct Result {
        bool interrupted = false; // a signal: nothing was looked at
        bool woken = false;       // wake() was called
    };
    // Sleeps in poll(2) on own (their revents are filled in), the watched fds
    // and the wake-up, for at most timeout_ms (-1: no limit). Each ready
    // watched fd is appended to out as an fd_ready event. One that poll finds
    // closed (POLLNVAL) is reported once and then no longer watched, as it
    // would otherwise be ready again at once, for ever.
    Result wait(std::span<pollfd> own, int timeout_ms, std::deque<DisplayEvent>& out);

private:
    int m_wake_fd = -1;
    int m_error = 0;
    std::atomic<bool> m_woken{false};
    std::vector<pollfd> m_watched;
    std::vector<int> m_standing; // the watched fds that nothing waits for
    std::vector<pollfd> m_fds;   // one wait's array: own, watched, the wake-up
};

} // namespace winsys
