// The names a selection's text goes by, in the order a paste prefers them,
// written once for every display: the MIME names of Wayland peers and the
// ICCCM targets of X clients (which Wayland peers offer too, bridged from
// XWayland or by habit). STRING is Latin-1, as ICCCM has it; every other one
// is taken as UTF-8 and made valid.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace winsys {

struct TextType {
    std::string_view name;
    bool latin1 = false;
};

inline constexpr TextType text_types[] = {
    {"text/plain;charset=utf-8"}, {"UTF8_STRING"}, {"text/plain"}, {"STRING", true}, {"TEXT"},
};

// The type's place in text_types (0 is the most wanted), or none for a name
// that is no text type of ours.
std::optional<std::size_t> text_type_rank(std::string_view name);

} // namespace winsys
