// What is kept of one offer's MIME types. An owner may offer any number of
// types (office suites and browsers offer dozens, a hostile one millions),
// each as long as one protocol message carries (4 KB). The names are kept as
// they come, up to kept_bytes_max of them for the offer; past that no more
// names are kept, but every type that comes is still looked at, so the most
// wanted text type is found wherever the owner lists it, kept or not.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "winsys/boundary/text_types.h"

namespace winsys {

class WaylandOfferTypes {
public:
    // A megabyte holds some 30,000 names of the usual length: far more than
    // any real program offers, and little memory for the one offer of each
    // selection that lives at a time.
    static constexpr std::size_t kept_bytes_max = 1 << 20;

    void add(std::string_view type);

    // The most wanted text type among all that were offered; null when none was.
    TextType const* text_type() const { return m_text; }
    std::size_t count() const { return m_count; }
    // The names kept, in the order offered: all of them unless cut().
    std::vector<std::string_view> kept() const;
    bool cut() const { return m_cut; }
    // What the kept names take, which stays within kept_bytes_max.
    std::size_t kept_bytes() const { return m_names.capacity(); }

private:
    // Each name followed by a NUL, which no name holds. A vector, since its
    // reserve() takes exactly what it is asked for.
    std::vector<char> m_names;
    std::size_t m_count = 0;
    bool m_cut = false;
    TextType const* m_text = nullptr;
};

} // namespace winsys
