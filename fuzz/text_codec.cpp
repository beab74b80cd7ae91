// Selection data as it comes from other clients: any bytes, said to be
// UTF8_STRING or STRING, and text of ours going out as STRING. The first two
// bytes are the requestor's limit (0xFFFF for none). What comes out must be
// valid UTF-8 within the limit, the same as if the whole input had been
// looked at, and Latin-1 must go both ways without loss.
#include <glib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "winsys/text/text_codec.h"

namespace {

// Valid UTF-8 apart from NULs, which Latin-1 has and which the checks of
// glib refuse when given a length.
bool valid_allowing_nul(std::string_view s)
{
    for (size_t start = 0; start <= s.size();) {
        size_t end = std::min(s.find('\0', start), s.size());
        if (!g_utf8_validate(s.data() + start, static_cast<gssize>(end - start), nullptr))
            return false;
        start = end + 1;
    }
    return true;
}

bool valid(std::string_view s)
{
    return g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr);
}

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    size_t limit = static_cast<size_t>(data[0]) << 8 | data[1];
    if (limit == 0xFFFF)
        limit = std::string::npos;
    std::string_view raw(reinterpret_cast<const char*>(data + 2), size - 2);

    // UTF8_STRING: made valid, cut to the limit at a character boundary, and
    // no different for having looked at only the first limit + 3 bytes.
    std::string whole = winsys::utf8_valid(raw);
    check(valid(whole));
    std::string cut = winsys::utf8_valid(raw, limit);
    check(valid(cut));
    check(cut.size() <= limit);
    check(cut == whole.substr(0, winsys::utf8_prefix(whole, limit)));
    if (valid(raw))
        check(whole == raw);

    // STRING in: every byte one character, and back again exactly.
    std::string from_latin1 = winsys::utf8_from_latin1(raw);
    check(valid_allowing_nul(from_latin1));
    check(static_cast<size_t>(g_utf8_strlen(
              from_latin1.data(), static_cast<gssize>(from_latin1.size()))) == raw.size() ||
          raw.find('\0') != raw.npos);
    auto back = winsys::latin1_exact(from_latin1);
    check(back && *back == raw);

    // STRING out: exact only when every character has a Latin-1 form, and
    // then it reads back as the same text; lossy has a '?' for each other.
    auto exact = winsys::latin1_exact(whole);
    std::string expected;
    bool all_latin1 = true;
    for (const char* p = whole.data(); p < whole.data() + whole.size(); p = g_utf8_next_char(p)) {
        gunichar c = g_utf8_get_char(p);
        all_latin1 = all_latin1 && c <= 0xFF;
        expected += c <= 0xFF ? static_cast<char>(c) : '?';
    }
    check(exact.has_value() == all_latin1);
    if (exact)
        check(*exact == expected && winsys::utf8_from_latin1(*exact) == whole);
    std::string lossy = winsys::latin1_lossy(raw);
    bool ascii = std::none_of(raw.begin(), raw.end(), [](char c) { return c & 0x80; });
    check(lossy == (ascii ? std::string(raw) : expected));
    return 0;
}
