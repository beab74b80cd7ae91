// A private GLib main context run by the window system's loop: its file
// descriptors (GDBus's wake-up among them) are watched with watch_fd and its
// nearest timeout is a timerfd, so D-Bus traffic is dispatched on the window
// system's thread and nothing wakes while nothing happens.
#pragma once

#include <glib.h>

#include <vector>

namespace winsys::a11y {

class GlibPump {
public:
    GlibPump();
    ~GlibPump();
    GlibPump(GlibPump const&) = delete;
    GlibPump& operator=(GlibPump const&) = delete;

    // Make it the thread's default while creating GIO objects, so that their
    // callbacks are dispatched here.
    GMainContext* context() const { return m_context; }
    // Something of ours may have added a source: run soon, from the loop.
    void schedule();
    // Dispatches whatever is ready, then watches what the context waits on.
    void run();
    // Dispatches until nothing is left to do at once (for shutting down).
    void drain();

private:
    void watch();
    void unwatch_all();

    GMainContext* m_context = nullptr;
    int m_timer_fd = -1;
    bool m_scheduled = false;
    bool m_running = false;
    std::vector<GPollFD> m_fds; // as the context asked for them last
    std::vector<int> m_watched; // what we gave watch_fd
};

} // namespace winsys::a11y
