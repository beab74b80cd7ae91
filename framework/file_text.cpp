// The file is opened without blocking (a FIFO's open waits for a writer
// otherwise) and looked at through the descriptor, so that what is read is
// what was checked. The size fstat gives is not trusted alone: files in
// /proc say 0 and may grow, so reading stops one byte past the limit.
#include "framework/file_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace corda {

namespace {

struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            close(fd);
    }
};

} // namespace

FileText read_file_text(const char* path, size_t max_bytes)
{
    FileText result;
    Descriptor file{open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0)
        return result;
    struct stat info;
    if (fstat(file.fd, &info) != 0) {
        result.status = FileText::read_failed;
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.status = FileText::not_regular;
        return result;
    }
    if (info.st_size > 0 && static_cast<unsigned long long>(info.st_size) > max_bytes) {
        result.status = FileText::too_large;
        return result;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        size_t want = std::min(sizeof buffer, max_bytes + 1 - text.size());
        ssize_t n = read(file.fd, buffer, want);
        if (n > 0) {
            text.append(buffer, static_cast<size_t>(n));
            if (text.size() > max_bytes) {
                result.status = FileText::too_large;
                return result;
            }
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            result.status = FileText::read_failed;
            return result;
        }
    }
    result.status = FileText::ok;
    result.text = std::move(text);
    return result;
}

} // namespace corda
