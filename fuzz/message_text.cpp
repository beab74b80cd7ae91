// Outside text quoted for a one-line message: any bytes, any length limit.
// What comes out is quoted, valid UTF-8 without control characters, and no
// longer than the limit allows.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "winsys/text/message_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    size_t max_chars = data[0]; // the first byte chooses the limit
    std::string_view raw(reinterpret_cast<const char*>(data + 1), size - 1);
    for (size_t limit : {max_chars, winsys::message_text_max_chars}) {
        std::string q = winsys::quote_for_message(raw, limit);
        if (q.size() < 2 || q.front() != '"' || q.back() != '"')
            __builtin_trap();
        if (!g_utf8_validate(q.data(), static_cast<gssize>(q.size()), nullptr))
            __builtin_trap();
        // Two quotes, the limit in characters of up to four bytes, "...".
        if (q.size() > 2 + 4 * limit + 3)
            __builtin_trap();
        for (unsigned char c : q)
            if (c < 0x20 || c == 0x7f)
                __builtin_trap();
        if (g_utf8_strlen(q.data(), static_cast<gssize>(q.size())) >
            static_cast<glong>(2 + limit + 3))
            __builtin_trap();
    }
    return 0;
}
