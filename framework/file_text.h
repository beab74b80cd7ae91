// A small file's text through plain POSIX reads: the diagnostics read two
// small files at start-up, and iostreams would set up the C++ locale
// machinery for them first. Only regular files are read, and only up to a
// limit: a settings file that is a FIFO, a device or a huge file must never
// block the start or fill the memory.
#pragma once

#include <cstddef>
#include <string>

namespace corda {

struct FileText {
    enum Status {
        ok,
        cannot_open, // missing, or not ours to read
        not_regular, // a FIFO, a device, a directory, a socket
        too_large,   // more than the limit
        read_failed,
    };
    Status status = cannot_open;
    std::string text; // when ok
};

// The file's bytes when it is a regular file of at most max_bytes.
FileText read_file_text(const char* path, size_t max_bytes);

} // namespace corda
