// The one table of what a process sleeps on besides a display's own
// connection: watched file descriptors with their callbacks, deadlines with
// theirs, work queued for the next turn, and the wake-up (an eventfd that
// wake() writes, from any thread). Whoever owns a descriptor or a deadline
// registers it here (a clipboard transfer, key repeat, the settings portal,
// the window system's own watches), and a display's wait is "drain the
// connection, run the poller". Callbacks run on the waiting thread, inside
// wait(); the window system's watches are deferred instead: their callbacks
// come up from the display as fd_ready events and run outside it.
#pragma once

#include <poll.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "winsys/boundary/display.h"

namespace winsys {

// poll(2)'s timeout for sleeping until a deadline: -1 for none, rounded up
// to whole milliseconds (waking a little early would only mean another sleep).
int poll_timeout(std::optional<TimePoint> until);
// The sooner of two deadlines; none when neither is set.
std::optional<TimePoint> earliest(std::optional<TimePoint> a, std::optional<TimePoint> b);

class Poller {
public:
    using Callback = std::function<void(short revents)>;

    Poller();
    ~Poller();
    Poller(Poller const&) = delete;
    Poller& operator=(Poller const&) = delete;

    // Whether the wake-up exists; when not, error() is the errno of its making.
    bool ok() const { return m_wake_fd >= 0; }
    int error() const { return m_error; }

    // Calls callback, inside wait, whenever fd is ready for events (poll's),
    // with its revents. Watching an fd again replaces its events, why and
    // callback. One that poll finds closed (POLLNVAL) is reported once and
    // then no longer watched, as it would otherwise be ready again at once.
    void watch(int fd, short events, FdWatch why, Callback);
    // The same, but wait leaves the callback to its caller: a ready fd comes
    // up as an fd_ready event that carries it. After unwatch, such an event
    // still queued carries an empty callback.
    void watch_deferred(int fd, short events, FdWatch why, Callback);
    void unwatch(int fd);
    bool watching() const { return !m_watches.empty(); }
    // Whether a watched fd is one the session waits for (FdWatch::awaited).
    bool awaiting() const;

    // The deadline of owner (one each): due runs once it has passed, from
    // run_due, and then the deadline is gone. Setting it again
    // replaces it; none takes it away.
    void set_deadline(void const* owner, std::optional<TimePoint>, std::function<void()> due);
    std::optional<TimePoint> next_deadline() const;
    // Work for this thread's next turn: the next wait runs it and does not sleep.
    void post(std::function<void()> work);
    // Runs the work posted and the deadlines due by now; whether anything ran.
    bool run_due(TimePoint now);
    // Whether run_due has something to do now, and a wait must not sleep.
    bool has_work() const { return !m_posted.empty(); }

    // Makes a wait in progress, or the next one, return. Safe from any thread.
    void wake();
    // Whether a wake() has come that no wait has taken yet.
    bool woken() const { return m_woken.load(std::memory_order_acquire); }

    struct Result {
        bool interrupted = false; // a signal: nothing was looked at
        bool woken = false;       // wake() was called
    };
    // Sleeps in poll(2) on own (their revents are filled in), the watched
    // fds and the wake-up, for at most timeout_ms (-1: no limit; 0 when work
    // is posted), then runs the callbacks of the ready fds (deferred ones go
    // to out as fd_ready events). Deadlines and posted work are run_due's,
    // on the display's own clock.
    Result wait(std::span<pollfd> own, int timeout_ms, std::deque<DisplayEvent>& out);

private:
    struct Watch {
        int fd;
        short events;
        FdWatch why;
        bool deferred;
        std::shared_ptr<Callback> callback;
    };
    struct Deadline {
        void const* owner;
        TimePoint when;
        std::function<void()> due;
    };
    void add(int fd, short events, FdWatch why, bool deferred, Callback);
    void forget(int fd, bool silence);

    int m_wake_fd = -1;
    int m_error = 0;
    std::atomic<bool> m_woken{false};
    std::vector<Watch> m_watches;
    std::vector<Deadline> m_deadlines;
    std::deque<std::function<void()>> m_posted;
    std::vector<pollfd> m_fds; // one wait's array: own, watched, the wake-up
};

} // namespace winsys
