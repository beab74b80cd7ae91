// The owner's bytes are kept as they came and made valid once, at the end:
// a character may be split between two pieces.
#include "winsys/boundary/incoming_text.h"

#include <algorithm>

#include "winsys/text/text_codec.h"

namespace winsys {

long IncomingText::wanted() const
{
    constexpr std::size_t most = std::size_t(1) << 30; // more than any one property holds
    std::size_t left = m_max_bytes - std::min(m_data.size(), m_max_bytes);
    return static_cast<long>(std::min(left, most) + 4);
}

void IncomingText::take(bool latin1, std::string_view piece)
{
    std::string converted;
    if (latin1) {
        converted = utf8_from_latin1(piece);
        piece = converted;
    }
    m_data.append(piece.substr(0, static_cast<std::size_t>(wanted())));
}

bool IncomingText::enough() const
{
    // A character that starts within the limit may end up to three bytes
    // past it: until those are here, a piece that stops at the limit could
    // have cut it, and the requestor would get U+FFFD where the whole text
    // has no room for the character at all.
    return m_data.size() >= m_max_bytes && m_data.size() - m_max_bytes >= 3;
}

std::string IncomingText::text() const
{
    return utf8_valid(m_data, m_max_bytes);
}

} // namespace winsys
