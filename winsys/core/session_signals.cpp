// Session-ending signals as data. The mask is process-wide and stays for the
// process's life, as the signalfd does: a signal that arrives between two
// sessions waits for the next one instead of killing a program mid-cleanup.
#include "winsys/core/session_signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "winsys/api.h"
#include "winsys/core/internal.h"
#include "winsys/core/loop.h"

namespace winsys {

namespace {

int g_signal_fd = -1; // -1 until opened, and when that failed
bool g_tried = false;

// Every window that a user could close is closed as if the user had, and a
// program with none left ends as it would after.
void end_session()
{
    State& s = state();
    bool closing = false;
    for (auto& [id, hwnd] : s.top_levels) {
        Window* w = find(hwnd);
        if (w && !(w->style & WS_POPUP) && !w->destroying) {
            post(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            closing = true;
        }
    }
    if (!closing)
        PostQuitMessage(0);
}

void signals_ready(short)
{
    // All that are queued at once: a second SIGTERM closes nothing new.
    bool any = false;
    signalfd_siginfo info;
    while (read(g_signal_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        any = true;
    if (any)
        end_session();
}

} // namespace

void block_session_signals()
{
    if (g_tried)
        return;
    g_tried = true;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    int fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    int error = errno;
    if (fd >= 0 && pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) {
        error = errno;
        close(fd);
        fd = -1;
    }
    if (fd < 0) {
        std::fprintf(stderr, "%s: cannot read session-ending signals (%s); they end it at once\n",
                     program_name().c_str(), std::strerror(error));
        return;
    }
    g_signal_fd = fd;
}

void watch_session_signals()
{
    block_session_signals();
    if (g_signal_fd >= 0)
        watch_fd(g_signal_fd, POLLIN, signals_ready, FdWatch::standing); // nothing waits for them
}

} // namespace winsys
