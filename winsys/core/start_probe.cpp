// The probe costs nothing in the usual case, where no limit is set: two
// getrlimit calls. Under a limit it does what the start will do, with the
// same default thread attributes GLib uses, and undoes it: the threads' stacks
// stay in the C library's cache for the font threads to reuse. It also keeps
// malloc to one arena there, so that the start's need does not vary.
#include "winsys/core/start_probe.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace winsys {

namespace {

// The smaller finite limit of the two that bound mappings; 0 when none is set.
rlim_t mapping_limit()
{
    rlim_t smallest = 0;
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
            (smallest == 0 || limit.rlim_cur < smallest))
            smallest = limit.rlim_cur;
    }
    return smallest;
}

// A probe thread lives until the other end of its pipe is closed.
void* wait_for_close(void* fd)
{
    char c;
    while (read(*static_cast<int*>(fd), &c, 1) < 0 && errno == EINTR) {
    }
    return nullptr;
}

} // namespace

bool probe_start_resources(std::string& error)
{
    rlim_t limit = mapping_limit();
    if (limit == 0)
        return true;
    // Each thread's first allocation may make it a malloc arena of its own,
    // 64 MB of address space on 64-bit glibc; under a limit glibc gets one
    // only when an mmap happens to come back 64 MB aligned, so a font thread
    // would take it or not by chance, after this probe had found room without
    // it. One arena for all threads makes what the probe finds what the start
    // gets; a process under a limit is better off without the spare arenas.
    mallopt(M_ARENA_MAX, 1);
    int hold[2];
    if (pipe(hold) != 0) {
        error = std::string("cannot start: ") + std::strerror(errno);
        return false;
    }
    pthread_t threads[2];
    int started = 0;
    int failure = 0;
    for (pthread_t& t : threads) {
        if ((failure = pthread_create(&t, nullptr, wait_for_close, &hold[0])) != 0)
            break;
        ++started;
    }
    void* reserve = MAP_FAILED;
    if (started == 2)
        reserve = mmap(nullptr, start_reserve_bytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    bool ok = reserve != MAP_FAILED;
    if (ok)
        munmap(reserve, start_reserve_bytes);
    close(hold[1]);
    for (int i = 0; i < started; ++i)
        pthread_join(threads[i], nullptr);
    close(hold[0]);
    if (!ok)
        error = "too little address space to start: the limit is " + std::to_string(limit >> 20) +
                " MB" +
                (started < 2
                     ? std::string(" (a thread could not start: ") + std::strerror(failure) + ")"
                     : std::string());
    return ok;
}

} // namespace winsys
