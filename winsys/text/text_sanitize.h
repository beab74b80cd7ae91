// Text from outside (a paste, another client) made fit for a single-line box.
#pragma once

#include <string>
#include <string_view>

namespace winsys {
// Invalid UTF-8 becomes U+FFFD, a line break ends the text, other control
// characters are dropped. Stops after max_bytes of output, at a character
// boundary, so that a huge input costs no more than what can be kept.
std::string sanitize_single_line(std::string_view raw, size_t max_bytes);
} // namespace winsys
