// Stepping through UTF-8 by whole characters, for the edit box's model and
// view. The text they step through is always valid UTF-8 (the model cleans
// everything that comes in), so these only look at continuation bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace winsys {

inline bool is_continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The start of the character that holds byte i (or the end, for i past it).
inline size_t char_start(std::string_view s, size_t i)
{
    i = std::min(i, s.size());
    while (i > 0 && i < s.size() && is_continuation(s[i]))
        --i;
    return i;
}

inline size_t next_char(std::string_view s, size_t i)
{
    if (i >= s.size())
        return s.size();
    ++i;
    while (i < s.size() && is_continuation(s[i]))
        ++i;
    return i;
}

inline size_t prev_char(std::string_view s, size_t i)
{
    if (i == 0)
        return 0;
    --i;
    while (i > 0 && is_continuation(s[i]))
        --i;
    return i;
}

} // namespace winsys
