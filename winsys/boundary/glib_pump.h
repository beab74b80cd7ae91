// A private GLib main context run by a loop of ours: its file descriptors
// (GDBus's wake-up among them) are watched by that loop and its nearest
// timeout is a timerfd, so D-Bus traffic is dispatched on the loop's thread
// and nothing wakes while nothing happens. The loop is the window system's
// (the accessibility bridge) or a display's own (the settings portal).
#pragma once

#include <glib.h>

#include <functional>
#include <vector>

namespace winsys {

// The loop the pump runs in: watch calls back whenever fd is ready for
// events (poll's), until unwatch; post runs work soon on the loop's thread.
struct GlibPumpLoop {
    std::function<bool(int fd, short events, std::function<void(short revents)>)> watch;
    std::function<void(int fd)> unwatch;
    std::function<bool(std::function<void()>)> post;
};

class GlibPump {
public:
    explicit GlibPump(GlibPumpLoop loop);
    ~GlibPump();
    GlibPump(GlibPump const&) = delete;
    GlibPump& operator=(GlibPump const&) = delete;

    // Make it the thread's default while creating GIO objects, so that their
    // callbacks are dispatched here.
    GMainContext* context() const { return m_context; }
    // Something of ours may have added a source: run soon, from the loop.
    void schedule();
    // Dispatches whatever is ready, with the context as the thread's default
    // meanwhile, then watches what the context waits on.
    void run();
    // Dispatches until nothing is left to do at once (for shutting down).
    void drain();

private:
    void watch();
    void unwatch_all();

    GlibPumpLoop m_loop;
    GMainContext* m_context = nullptr;
    int m_timer_fd = -1;
    bool m_scheduled = false;
    bool m_running = false;
    std::vector<GPollFD> m_fds; // as the context asked for them last
    std::vector<int> m_watched; // what we gave the loop to watch
};

} // namespace winsys
