// Cleaning outside text for a single-line box, in one pass that stops as soon
// as enough has been kept.
#include "winsys/text/text_sanitize.h"

#include <glib.h>

namespace winsys {

std::string sanitize_single_line(std::string_view raw, size_t max_bytes)
{
    std::string out;
    const char* p = raw.data();
    const char* end = raw.data() + raw.size();
    while (p < end && out.size() < max_bytes) {
        gunichar c = g_utf8_get_char_validated(p, end - p);
        size_t n;
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            c = 0xFFFD; // invalid or cut short: one replacement per bad byte
            n = 1;
        } else {
            n = static_cast<size_t>(g_utf8_next_char(p) - p);
        }
        p += n;
        if (c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029 || c == 0x85)
            break;
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
            continue;
        char buf[6];
        int len = g_unichar_to_utf8(c, buf);
        if (out.size() + static_cast<size_t>(len) > max_bytes)
            break;
        out.append(buf, static_cast<size_t>(len));
    }
    return out;
}

} // namespace winsys
