// The text of a selection on its way from its owner, in pieces however the
// display gets them (X11: one property or INCR pieces, ICCCM 2.7.2; Wayland:
// reads from a pipe). How much of each piece to read, when the requestor has
// all it can use, and what it gets. No display here, so that the assembly
// can be fuzzed: pieces must give the same text as the whole would have.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace winsys {

class IncomingText {
public:
    explicit IncomingText(std::size_t max_bytes = 0) : m_max_bytes(max_bytes) {}

    // How many bytes of the next piece to read: what the requestor still
    // wants, and a few to finish its last character.
    long wanted() const;
    // One piece as read: STRING is Latin-1, anything else taken for UTF-8.
    void take(bool latin1, std::string_view piece);
    // Whether no further piece could change what the requestor gets.
    bool enough() const;
    // Valid UTF-8 of at most max_bytes.
    std::string text() const;
    void clear() { m_data.clear(); }

private:
    std::size_t m_max_bytes;
    std::string m_data; // what was taken, not yet made valid
};

} // namespace winsys
