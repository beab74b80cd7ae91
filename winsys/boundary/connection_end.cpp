/*
 * Gives SIGPIPE the ignore action only where it still has the default one, and sends each report
 * of a lost connection through end_connection, which never returns.
 */
#include "winsys/boundary/connection_end.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

namespace winsys {

void ignore_sigpipe()
{
    struct sigaction now {};
    if (sigaction(SIGPIPE, nullptr, &now) == 0 && now.sa_handler == SIG_DFL &&
        !(now.sa_flags & SA_SIGINFO)) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, nullptr);
    }
}

void end_lost_connection(char const* what, std::string const& quoted_name)
{
    end_connection(std::string("lost the connection to ") + what + " " + quoted_name);
}

void end_connection(std::string const& line)
{
    // _exit does not flush stdio buffers, so output still waiting in stdout would be lost here.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, line.c_str());
    _exit(1);
}

} // namespace winsys
