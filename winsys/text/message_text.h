// Text from outside (a display name, an environment variable's value) as it
// may appear in a one-line message: quoted, with anything that could break
// the line or the terminal shown as an escape, and cut to a length a reader
// can take in, so that a hostile value never makes the message itself long.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace winsys {

inline constexpr size_t message_text_max_chars = 64;

// "value" in double quotes. Control characters, quotes, backslashes and bytes
// that are not UTF-8 become C-style escapes (\n, \", \\, \x1b); past max_chars
// characters of that the text ends in "..." inside the quotes.
std::string quote_for_message(std::string_view raw, size_t max_chars = message_text_max_chars);

} // namespace winsys
