// The signals that end a session: SIGTERM (a logout, kill), SIGINT (Ctrl+C
// in a terminal) and SIGHUP (the terminal closed). Their default action
// would kill the process mid-work; instead they are blocked and read as data
// from a signalfd that the event loop sleeps on, so that they close the
// program the way closing its window does.
#pragma once

namespace winsys {

// Blocks the signals and returns a non-blocking descriptor that becomes
// readable when one arrives; -1 when none can be made (the signals then
// keep their default action).
int open_session_signals();
// Reads every signal pending on the descriptor; true when there was one.
bool take_session_signals(int fd);

} // namespace winsys
