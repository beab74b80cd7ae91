// What the session bus sends the light look at the accessibility switch:
// any bytes, split into messages, their headers and the bodies read as the
// look reads them. Every answer stays inside the bytes given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "winsys/a11y/bus_address.h"
#include "winsys/a11y/bus_message.h"

using namespace winsys::a11y;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    bool others = false;
    for (auto const& socket : unix_sockets_in(bytes, others))
        if (socket.path.empty() || socket.path.size() > 107)
            __builtin_trap();
    while (!bytes.empty()) {
        auto whole = message_size(bytes);
        if (!whole || *whole == 0 || *whole > bytes.size())
            break;
        BusMessage m;
        if (parse_message(bytes.substr(0, *whole), m)) {
            if (m.body.size() > *whole)
                __builtin_trap();
            std::string strings[3];
            read_strings(m, strings, 3);
            for (size_t skip : {0, 1})
                read_bool_dictionary(m, skip, [&](std::string_view key, bool) {
                    if (key.data() < bytes.data() ||
                        key.data() + key.size() > bytes.data() + *whole)
                        __builtin_trap();
                });
        }
        bytes.remove_prefix(*whole);
    }
    return 0;
}
