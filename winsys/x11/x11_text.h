// The selections' text conversions, as pure functions so that each can be
// tested and fuzzed on its own: our UTF-8 to STRING (Latin-1) and back, and
// another client's bytes to valid UTF-8 of a bounded size.
#pragma once

#include <cstddef>
#include <string>

namespace winsys {

// The text as STRING wants it: Latin-1, with what it cannot hold replaced
// by '?'; lossless (if given) says whether nothing was. utf8 is our own text.
std::string to_latin1(std::string const& utf8, bool* lossless = nullptr);
// STRING from another client, as UTF-8: every byte is a character.
std::string from_latin1(std::string const& latin1);
// Another client's UTF-8: every invalid sequence becomes U+FFFD, and the text
// ends at a character boundary within max bytes.
std::string valid_utf8(std::string const& in, size_t max);

} // namespace winsys
