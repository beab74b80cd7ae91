// Session-ending signals as data. They are blocked before anything starts a
// thread (the display opens first), so that no thread of a library takes
// one with its default action; the mask is process-wide from then on.
#include "winsys/x11/x11_signals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace winsys {

int open_session_signals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    int fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd < 0)
        return -1;
    if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool take_session_signals(int fd)
{
    bool any = false;
    signalfd_siginfo info;
    while (read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        any = true;
    return any;
}

} // namespace winsys
