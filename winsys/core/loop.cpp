// Watched file descriptors and work posted from other threads. The watches
// are the display's poller's, deferred: a ready fd comes up as an fd_ready
// event that carries its callback, run here, outside the display. The work
// queue outlives every session, behind its own mutex, so that a thread
// posting while the display closes finds either the display to wake or
// nothing, never a display half gone.
#include "winsys/core/loop.h"

#include <poll.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>

#include "winsys/boundary/poller.h"
#include "winsys/core/internal.h"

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
    // The callback may unwatch or re-watch its own fd: the event holds it.
    std::shared_ptr<std::function<void(short)>> callback = e.ready;
    if (!callback || !*callback)
        return; // unwatched after the display had found it ready
    if (e.revents & POLLNVAL) {
        // The poller has stopped watching it already.
        std::fprintf(stderr, "%s: file descriptor %d was closed while watched; no longer watched\n",
                     program_name().c_str(), e.fd);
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
    state().display->poller().watch_deferred(fd, events, why, std::move(callback));
    return true;
}

void unwatch_fd(int fd)
{
    if (!has_state() || !state().display)
        return;
    state().display->poller().unwatch(fd);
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
    q.display->poller().wake();
    return true;
}

} // namespace winsys
