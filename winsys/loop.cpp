// Watched file descriptors and work posted from other threads. The callbacks
// live here, with the window system; the display only sleeps on the fds and
// says which are ready. The work queue outlives every session, behind its
// own mutex, so that a thread posting while the display closes finds either
// the display to wake or nothing, never a display half gone.
#include "winsys/loop.h"

#include <poll.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>

#include "winsys/internal.h"

namespace winsys {

namespace {

struct WorkQueue {
    std::mutex mutex;
    std::deque<std::function<void()>> work;
    Display* display = nullptr;       // to wake; null while none is open
    std::atomic<bool> pending{false}; // work is queued: the loop looks without locking
};

WorkQueue& work_queue()
{
    static WorkQueue queue;
    return queue;
}

} // namespace

void attach_work_queue(Display* display)
{
    WorkQueue& q = work_queue();
    std::lock_guard lock(q.mutex);
    q.display = display;
}

void detach_work_queue()
{
    WorkQueue& q = work_queue();
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(q.mutex);
        q.display = nullptr;
        dropped.swap(q.work);
        q.pending.store(false, std::memory_order_relaxed);
    }
    // The work's captures are destroyed here, outside the lock.
}

bool run_posted_work()
{
    WorkQueue& q = work_queue();
    if (!q.pending.load(std::memory_order_acquire))
        return false;
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(q.mutex);
        batch.swap(q.work);
        q.pending.store(false, std::memory_order_relaxed);
    }
    for (auto& work : batch)
        work();
    return !batch.empty();
}

bool run_idle_work()
{
    if (!has_state() || state().idle_work.empty())
        return false;
    // Work that posts more idle work runs it at the next idle moment, after
    // whatever this round's work made ready.
    std::deque<std::function<void()>> batch;
    batch.swap(state().idle_work);
    for (auto& work : batch)
        work();
    return true;
}

bool post_idle_work(std::function<void()> work)
{
    if (!work || !has_state() || !state().display)
        return false;
    state().idle_work.push_back(std::move(work));
    return true;
}

void handle_fd_ready(DisplayEvent const& e)
{
    auto& watches = state().watches;
    auto it = watches.find(e.fd);
    if (it == watches.end())
        return; // unwatched after the display had found it ready
    // The callback may unwatch or re-watch its own fd: call a copy.
    auto callback = it->second;
    if (e.revents & POLLNVAL) {
        // The display has stopped watching it already.
        std::fprintf(stderr, "%s: file descriptor %d was closed while watched; no longer watched\n",
                     program_name().c_str(), e.fd);
        watches.erase(it);
    }
    (*callback)(e.revents);
}

bool watch_fd(int fd, short events, std::function<void(short)> callback)
{
    return watch_fd(fd, events, std::move(callback), FdWatch::awaited);
}

bool watch_fd(int fd, short events, std::function<void(short)> callback, FdWatch why)
{
    if (fd < 0 || !callback || !has_state() || !state().display)
        return false;
    State& s = state();
    s.watches[fd] = std::make_shared<std::function<void(short)>>(std::move(callback));
    s.display->watch_fd(fd, events, why);
    return true;
}

void unwatch_fd(int fd)
{
    if (!has_state() || !state().display)
        return;
    State& s = state();
    if (s.watches.erase(fd))
        s.display->unwatch_fd(fd);
}

bool post_work(std::function<void()> work)
{
    if (!work)
        return false;
    WorkQueue& q = work_queue();
    std::lock_guard lock(q.mutex);
    if (!q.display)
        return false;
    q.work.push_back(std::move(work));
    q.pending.store(true, std::memory_order_release);
    // Under the lock, so that close_display cannot destroy the display meanwhile.
    q.display->wake();
    return true;
}

} // namespace winsys
