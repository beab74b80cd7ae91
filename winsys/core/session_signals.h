// The signals that end a session (SIGTERM from a logout or `kill`, SIGINT
// from a terminal, SIGHUP from a terminal that went away) close the program
// as its user would, on every display: they are read from a signalfd that the
// loop watches like any other file descriptor.
#pragma once

namespace winsys {

// Blocks the session-ending signals for the whole process and opens the
// signalfd, once. Called before a display is made, so before any library
// can start a thread that would take a signal with its default action.
void block_session_signals();
// Watches the signalfd in the session just installed.
void watch_session_signals();

} // namespace winsys
