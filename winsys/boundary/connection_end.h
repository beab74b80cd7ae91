// How a display's connection ends when the other side goes, the same on
// every display: writes to a peer that has gone fail instead of killing the
// process, and a lost connection is one line on stderr and exit code 1.
#pragma once

#include <string>

namespace winsys {

// A write to a server, a compositor or a clipboard reader that has gone must
// fail with EPIPE, which the display then reports, rather than kill the
// process without a word. Ignored only while nobody else has chosen what
// SIGPIPE does.
void ignore_sigpipe();

// The connection to the screen is gone ("lost the connection to display
// ":5"" for what = "display"), or ended by a fault the line names. Nothing
// left to do works without it: the clipboard can only be handed to a
// manager through it, the program saves nothing, and a report of objects
// left allocated would only list the windows of a run cut off in the
// middle. So the one line is written and the process ends at once, with no
// destructor left to reach a library that has just lost its connection.
[[noreturn]] void end_lost_connection(char const* what, std::string const& quoted_name);
[[noreturn]] void end_connection(std::string const& line);

} // namespace winsys
