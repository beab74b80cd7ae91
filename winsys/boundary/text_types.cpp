// Looking a type name up among the text types: exact names, as both
// protocols compare them.
#include "winsys/boundary/text_types.h"

namespace winsys {

std::optional<std::size_t> text_type_rank(std::string_view name)
{
    for (std::size_t i = 0; i < std::size(text_types); ++i)
        if (text_types[i].name == name)
            return i;
    return std::nullopt;
}

} // namespace winsys
