// A small client of the window system for the end-to-end test of joining its
// loop on a real display: it opens the display as the program does, watches
// its stdin, and for each line read starts a thread that posts work back.
// Both say on which thread they ran; the line "quit" ends it with code 0.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "winsys/api.h"
#include "winsys/core/loop.h"

namespace {

const char* which(std::thread::id loop_thread)
{
    return std::this_thread::get_id() == loop_thread ? "the window system's" : "another";
}

} // namespace

int main()
{
    std::string error;
    if (!winsys::open_display(error)) {
        std::fprintf(stderr, "loop_probe: %s\n", error.c_str());
        return 1;
    }
    const std::thread::id loop_thread = std::this_thread::get_id();
    std::vector<std::thread> posters;
    std::string input;
    fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    winsys::watch_fd(STDIN_FILENO, POLLIN, [&](short) {
        char chunk[256];
        ssize_t n;
        while ((n = read(STDIN_FILENO, chunk, sizeof chunk)) > 0)
            input.append(chunk, static_cast<size_t>(n));
        for (size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1)) {
            std::string line = input.substr(0, end);
            std::printf("read %s on %s thread\n", line.c_str(), which(loop_thread));
            std::fflush(stdout);
            posters.emplace_back([line, loop_thread] {
                winsys::post_work([line, loop_thread] {
                    std::printf("work %s on %s thread\n", line.c_str(), which(loop_thread));
                    std::fflush(stdout);
                    if (line == "quit")
                        PostQuitMessage(0);
                });
            });
        }
        if (n == 0) { // the other end is gone: nothing more will come
            winsys::unwatch_fd(STDIN_FILENO);
            PostQuitMessage(2);
        }
    });
    std::printf("ready\n");
    std::fflush(stdout);
    MSG msg;
    BOOL r;
    while ((r = GetMessage(&msg, nullptr, 0, 0)) > 0)
        DispatchMessage(&msg);
    for (std::thread& t : posters)
        t.join();
    winsys::close_display();
    return r == 0 ? static_cast<int>(msg.wParam) : 1;
}
