// Selection text conversions. Only valid_utf8 sees other clients' bytes
// unchecked; to_latin1 is given our own text, which is always valid UTF-8.
#include "winsys/x11/x11_text.h"

#include <glib.h>

namespace winsys {

// The text as STRING wants it: Latin-1, with what it cannot hold replaced.
std::string to_latin1(std::string const& utf8, bool* lossless)
{
    std::string out;
    bool exact = true;
    // Our own text, always valid UTF-8.
    for (const char* p = utf8.c_str(); p < utf8.c_str() + utf8.size(); p = g_utf8_next_char(p)) {
        gunichar cp = g_utf8_get_char(p);
        if (cp <= 0xFF) {
            out += static_cast<char>(cp);
        } else {
            out += '?';
            exact = false;
        }
    }
    if (lossless)
        *lossless = exact;
    return out;
}

std::string from_latin1(std::string const& latin1)
{
    std::string out;
    for (unsigned char c : latin1) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Another client's UTF-8 is outside input: every invalid sequence becomes
// U+FFFD, and the text ends at a character boundary within max bytes.
std::string valid_utf8(std::string const& in, size_t max)
{
    static constexpr char replacement[] = "\xEF\xBF\xBD";
    std::string out;
    auto byte = [&](size_t i) { return static_cast<unsigned char>(in[i]); };
    for (size_t i = 0; i < in.size();) {
        unsigned char c = byte(i);
        size_t n = 0;
        char32_t cp = 0, min = 0;
        if (c < 0x80)
            n = 1, cp = c;
        else if (c >= 0xC2 && c < 0xE0)
            n = 2, cp = c & 0x1F, min = 0x80;
        else if (c >= 0xE0 && c < 0xF0)
            n = 3, cp = c & 0x0F, min = 0x800;
        else if (c >= 0xF0 && c < 0xF5)
            n = 4, cp = c & 0x07, min = 0x10000;
        bool ok = n > 0 && i + n <= in.size();
        for (size_t k = 1; ok && k < n; ++k) {
            ok = (byte(i + k) & 0xC0) == 0x80;
            cp = (cp << 6) | (byte(i + k) & 0x3F);
        }
        ok = ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp < 0xE000);
        size_t take = ok ? n : 1;
        size_t grow = ok ? n : 3;
        if (out.size() + grow > max)
            break;
        if (ok)
            out.append(in, i, n);
        else
            out += replacement;
        i += take;
    }
    return out;
}

} // namespace winsys
