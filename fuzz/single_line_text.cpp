// Text from another client (a paste) made fit for the single-line edit box:
// any bytes, any limit. What comes out is valid UTF-8 of at most the limit,
// with no line break and no control character.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "winsys/text/text_sanitize.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    size_t max_bytes = static_cast<size_t>(data[0]) << 8 | data[1];
    std::string_view raw(reinterpret_cast<const char*>(data + 2), size - 2);
    std::string out = winsys::sanitize_single_line(raw, max_bytes);
    if (out.size() > max_bytes)
        __builtin_trap();
    if (!g_utf8_validate(out.data(), static_cast<gssize>(out.size()), nullptr))
        __builtin_trap();
    for (const char* p = out.data(); p < out.data() + out.size(); p = g_utf8_next_char(p)) {
        gunichar c = g_utf8_get_char(p);
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || c == 0x2028 || c == 0x2029)
            __builtin_trap();
    }
    return 0;
}
