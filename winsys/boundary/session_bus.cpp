// An address is entries separated by ';', each "transport:key=value,...";
// clients try them in order. "disabled:" anywhere says no bus at all.
#include "winsys/boundary/session_bus.h"

#include <cstdlib>
#include <string_view>

namespace winsys {

std::string session_bus_address()
{
    char const* value = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!value)
        return {};
    std::string kept;
    std::string_view rest = value;
    while (!rest.empty()) {
        size_t end = rest.find(';');
        std::string_view entry = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        std::string_view transport = entry.substr(0, entry.find(':'));
        if (transport == "disabled")
            return {};
        if (entry.empty() || transport == "autolaunch")
            continue;
        if (!kept.empty())
            kept += ';';
        kept += entry;
    }
    return kept;
}

} // namespace winsys
