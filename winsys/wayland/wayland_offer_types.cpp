// Keeping an offer's types within bounds: the names' buffer grows by
// doubling, but never past kept_bytes_max.
#include "winsys/wayland/wayland_offer_types.h"

#include <algorithm>

namespace winsys {

void WaylandOfferTypes::add(std::string_view type)
{
    ++m_count;
    if (auto rank = text_type_rank(type); rank && (!m_text || &text_types[*rank] < m_text))
        m_text = &text_types[*rank];
    if (m_cut)
        return;
    std::size_t need = m_names.size() + type.size() + 1;
    if (need > kept_bytes_max) {
        m_cut = true; // this one and every later one only counted
        return;
    }
    if (need > m_names.capacity())
        m_names.reserve(std::min(kept_bytes_max, std::max(need, 2 * m_names.capacity())));
    m_names.insert(m_names.end(), type.begin(), type.end());
    m_names.push_back('\0');
}

std::vector<std::string_view> WaylandOfferTypes::kept() const
{
    std::vector<std::string_view> names;
    std::string_view all(m_names.data(), m_names.size());
    while (!all.empty()) {
        std::size_t end = all.find('\0');
        names.push_back(all.substr(0, end));
        all.remove_prefix(end + 1);
    }
    return names;
}

} // namespace winsys
