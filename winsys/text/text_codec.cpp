// The conversions are glib's; what is ours is the shape: std::string in and
// out, a bound on what a huge input costs, and ASCII passed through without
// opening a converter (the title at start-up is ASCII, and the first paint
// need not pay for iconv).
#include "winsys/text/text_codec.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace winsys {

namespace {

struct GFreeDeleter {
    void operator()(void* p) const { g_free(p); }
};
using GlibChars = std::unique_ptr<char, GFreeDeleter>;

bool is_ascii(std::string_view s)
{
    return std::none_of(s.begin(), s.end(), [](char c) { return c & 0x80; });
}

// g_convert's result as a string; empty optional when it failed.
std::optional<std::string> converted(gchar* out, gsize length, GError* error)
{
    GlibChars owned(out);
    if (error) {
        g_error_free(error);
        return std::nullopt;
    }
    if (!out)
        return std::nullopt;
    return std::string(out, length);
}

} // namespace

std::size_t utf8_prefix(std::string_view utf8, std::size_t max_bytes)
{
    if (utf8.size() <= max_bytes)
        return utf8.size();
    // The start of the character that holds byte max_bytes: everything before
    // it fits. A character starts at most three bytes back; further back the
    // text is not UTF-8 anyway, and any cut will do.
    const gchar* floor = utf8.data() + (max_bytes > 3 ? max_bytes - 3 : 0);
    const gchar* cut = g_utf8_find_prev_char(floor, utf8.data() + max_bytes + 1);
    return cut ? static_cast<std::size_t>(cut - utf8.data()) : max_bytes;
}

std::string utf8_valid(std::string_view bytes, std::size_t max_bytes)
{
    // A character that starts within max_bytes ends within three more bytes;
    // whatever lies beyond cannot be kept, so it is not even looked at. A
    // sequence cut off here becomes replacements that start past max_bytes.
    if (max_bytes < bytes.size())
        bytes = bytes.substr(0, std::min(bytes.size(), max_bytes + 3));
    std::string out;
    auto length = static_cast<gssize>(bytes.size());
    if (g_utf8_validate(bytes.data(), length, nullptr)) {
        out.assign(bytes);
    } else {
        GlibChars valid(g_utf8_make_valid(bytes.data(), length));
        out.assign(valid.get());
    }
    out.resize(utf8_prefix(out, max_bytes));
    return out;
}

std::string utf8_from_latin1(std::string_view latin1)
{
    if (is_ascii(latin1))
        return std::string(latin1);
    gsize written = 0;
    GError* error = nullptr;
    gchar* out = g_convert(latin1.data(), static_cast<gssize>(latin1.size()), "UTF-8", "ISO-8859-1",
                           nullptr, &written, &error);
    // Every byte is a Latin-1 character, so this cannot fail but for memory.
    return converted(out, written, error).value_or(std::string());
}

std::optional<std::string> latin1_exact(std::string_view utf8)
{
    if (is_ascii(utf8))
        return std::string(utf8);
    gsize written = 0;
    GError* error = nullptr;
    gchar* out = g_convert(utf8.data(), static_cast<gssize>(utf8.size()), "ISO-8859-1", "UTF-8",
                           nullptr, &written, &error);
    return converted(out, written, error);
}

std::string latin1_lossy(std::string_view utf8)
{
    if (is_ascii(utf8))
        return std::string(utf8);
    // Character by character: iconv's fallback leaves out the characters
    // it deems ignorable (U+E0000 and its tags) instead of writing "?".
    std::string valid = utf8_valid(utf8);
    std::string out;
    for (char const* p = valid.data(); p < valid.data() + valid.size(); p = g_utf8_next_char(p)) {
        gunichar c = g_utf8_get_char(p);
        out += c < 0x100 ? static_cast<char>(c) : '?';
    }
    return out;
}

std::string utf8_from_ucs4(std::u32string_view text)
{
    std::vector<gunichar> chars;
    chars.reserve(text.size());
    for (char32_t c : text.substr(0, text.find(U'\0')))
        chars.push_back(g_unichar_validate(c) ? c : 0xFFFD);
    glong written = 0;
    GlibChars out(
        g_ucs4_to_utf8(chars.data(), static_cast<glong>(chars.size()), nullptr, &written, nullptr));
    return out ? std::string(out.get(), static_cast<std::size_t>(written)) : std::string();
}

std::string typed_text(std::string bytes)
{
    std::erase(bytes, '\x7f');
    return utf8_valid(bytes);
}

} // namespace winsys
