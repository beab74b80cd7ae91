// Quoting outside text for messages, in one pass that stops as soon as the
// length is reached: a 100,000-character value costs no more than a short one.
#include "winsys/text/message_text.h"

#include <glib.h>

#include <cstdio>

namespace winsys {

namespace {

// The escape for a character a terminal would act on or that would end the
// quoted text; empty for one shown as it is.
std::string escape_of(gunichar c)
{
    switch (c) {
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    case '"':
        return "\\\"";
    case '\\':
        return "\\\\";
    default:
        break;
    }
    char buf[12];
    if (c < 0x20 || c == 0x7F)
        std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(c));
    else if ((c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029)
        std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c)); // C1, line breaks
    else
        return {};
    return buf;
}

} // namespace

std::string quote_for_message(std::string_view raw, size_t max_chars)
{
    std::string out = "\"";
    size_t chars = 0;
    const char* p = raw.data();
    const char* end = raw.data() + raw.size();
    while (p < end) {
        gunichar c = g_utf8_get_char_validated(p, end - p);
        std::string piece;
        size_t length; // characters the piece shows
        size_t n;      // bytes of raw it stands for
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(*p));
            piece = buf;
            length = piece.size();
            n = 1;
        } else {
            n = static_cast<size_t>(g_utf8_next_char(p) - p);
            piece = escape_of(c);
            if (piece.empty()) {
                piece.assign(p, n);
                length = 1;
            } else {
                length = piece.size();
            }
        }
        if (chars + length > max_chars) {
            out += "...";
            break;
        }
        out += piece;
        chars += length;
        p += n;
    }
    out += '"';
    return out;
}

} // namespace winsys
