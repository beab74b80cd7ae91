// What an input method server sends while composing and when it commits: a
// script of preedit draws (XIMText as wide characters or multibyte, any
// offsets), caret moves, clears, and committed lookup strings. After each
// step the window system must be handed valid UTF-8 with the caret on a
// character boundary within it.
#include <glib.h>

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "winsys/text/text_codec.h"
#include "winsys/x11/x11_preedit.h"

namespace {

// The input, read from the front; past its end every read is zero.
struct Reader {
    const std::uint8_t* p;
    std::size_t left;
    std::uint8_t byte()
    {
        if (!left)
            return 0;
        --left;
        return *p++;
    }
    int int16() { return static_cast<std::int16_t>(byte() << 8 | byte()); }
    std::string bytes(std::size_t n)
    {
        n = std::min(n, left);
        std::string out(reinterpret_cast<const char*>(p), n);
        p += n;
        left -= n;
        return out;
    }
};

bool valid(std::string const& s)
{
    return g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr);
}

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The keyboard runs in a UTF-8 locale (X11Keyboard::choose_locale).
    std::setlocale(LC_CTYPE, "C.UTF-8");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reader in{data, size};
    winsys::X11Preedit preedit;
    while (in.left) {
        switch (in.byte() % 4) {
        case 0: { // a draw
            XIMPreeditDrawCallbackStruct d{};
            d.chg_first = in.int16();
            d.chg_length = in.int16();
            d.caret = in.int16();
            std::uint8_t kind = in.byte();
            auto length = static_cast<unsigned short>(in.byte());
            std::string raw = in.bytes(in.byte());
            XIMText text{};
            text.length = length;
            text.encoding_is_wchar = kind & 1;
            // Exactly the characters given, and for multibyte its NUL, so
            // that ASan sees any read past them.
            std::vector<wchar_t> wide(raw.size() / sizeof(wchar_t) + 1);
            std::memcpy(wide.data(), raw.data(), raw.size() / sizeof(wchar_t) * sizeof(wchar_t));
            std::vector<char> multi(raw.begin(), raw.end());
            multi.push_back('\0');
            if (kind & 2)
                text.string.multi_byte = nullptr; // how the characters look, only
            else if (text.encoding_is_wchar)
                text.string.wide_char = wide.data();
            else
                text.string.multi_byte = multi.data();
            if (!(kind & 4))
                d.text = &text;
            preedit.draw(d);
            break;
        }
        case 1: { // a caret move
            auto direction = static_cast<XIMCaretDirection>(in.byte() % 12);
            int at = preedit.move_caret(direction, in.int16());
            check(at >= 0);
            break;
        }
        case 2:
            preedit.clear();
            break;
        case 3: { // a commit, and the same bytes as a key without an input method
            std::string bytes = in.bytes(in.byte());
            std::string text = winsys::typed_text(bytes);
            check(valid(text) && text.find('\x7f') == std::string::npos);
            KeySym sym = static_cast<KeySym>(in.byte()) << 24 | in.int16();
            std::string fallback =
                winsys::fallback_text(bytes.data(), static_cast<int>(bytes.size()), sym);
            check(g_utf8_validate_len(fallback.data(), fallback.size(), nullptr) ||
                  bytes.find('\0') != std::string::npos);
            break;
        }
        }
        auto [text, caret] = preedit.utf8();
        check(valid(text));
        check(caret >= 0 && static_cast<size_t>(caret) <= text.size());
        check(static_cast<size_t>(caret) == text.size() || (text[caret] & 0xC0) != 0x80);
    }
    return 0;
}
