// Joining the window system's loop from outside it: file descriptors that its
// wait also sleeps on (a D-Bus connection, another protocol's socket), each
// with a callback, and work that other threads hand to its thread. Both run
// on the window system's thread, inside GetMessage or PeekMessage, and cost
// nothing while nothing happens: no timer, no polling.
#pragma once

#include <functional>

namespace winsys {

// Calls callback whenever fd is ready for events (POLLIN, POLLOUT from
// <poll.h>), with poll's revents, which may also say POLLHUP or POLLERR: a
// callback that sees them should unwatch, or it is called again at once.
// The fd should be non-blocking. One callback per fd: watching it again
// replaces it. Watched until unwatch_fd or close_display; an fd closed while
// watched is reported to its callback once (POLLNVAL) and then forgotten.
// False when no display is open.
bool watch_fd(int fd, short events, std::function<void(short revents)> callback);
void unwatch_fd(int fd);

// Runs work on the window system's thread, in the order posted, waking it if
// it sleeps. Safe from any thread. False, and the work dropped, when no
// display is open; work not yet run when the display closes is dropped.
bool post_work(std::function<void()> work);

// Runs work once, in the order posted, when the loop next finds nothing else
// to do: no posted work or messages, no input waiting, nothing to paint and
// no timer due; that is, just before it would sleep. For what can wait until
// the user has seen the window. From the window system's thread only. False,
// and the work dropped, when no display is open; work not yet run when the
// display closes is dropped.
bool post_idle_work(std::function<void()> work);

} // namespace winsys
