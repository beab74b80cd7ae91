// A whole file's text through plain POSIX reads: the diagnostics read two
// small files at start-up, and iostreams would set up the C++ locale
// machinery for them first.
#pragma once

#include <optional>
#include <string>

namespace corda {

// The file's bytes, or nothing when it cannot be opened or read.
std::optional<std::string> read_file_text(const char* path);

} // namespace corda
