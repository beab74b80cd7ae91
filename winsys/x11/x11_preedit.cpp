// The preedit is kept as code points, since the input method counts in
// characters, and turned into UTF-8 each time the window system is told.
#include "winsys/x11/x11_preedit.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "winsys/text/text_codec.h"

namespace winsys {

// The caret goes back with the text, so that it never points past the end.
void X11Preedit::clear()
{
    m_text.clear();
    m_caret = 0;
}

void X11Preedit::draw(XIMPreeditDrawCallbackStruct const& d)
{
    size_t size = m_text.size();
    // The start is clamped first because the room left for the length depends on it. With 5
    // characters, a start of 3 and a length of 10, the length becomes 2; negative values become 0.
    size_t first = static_cast<size_t>(std::clamp(d.chg_first, 0, static_cast<int>(size)));
    size_t length =
        static_cast<size_t>(std::clamp(d.chg_length, 0, static_cast<int>(size - first)));
    // A text without a string changes only how the characters look.
    if (!d.text || d.text->string.multi_byte)
        m_text.replace(first, length, decode(d.text));
    // Measured against the text after the replacement, which may be shorter or longer than before.
    m_caret = std::clamp(d.caret, 0, static_cast<int>(m_text.size()));
}

// Directions not handled here leave the caret where it is. A step past either end is undone by the
// clamp: forward from 3 in a text of 3 characters stays at 3.
int X11Preedit::move_caret(XIMCaretDirection direction, int position)
{
    int size = static_cast<int>(m_text.size());
    switch (direction) {
    case XIMForwardChar:
        m_caret += 1;
        break;
    case XIMBackwardChar:
        m_caret -= 1;
        break;
    case XIMLineStart:
        m_caret = 0;
        break;
    case XIMLineEnd:
        m_caret = size;
        break;
    case XIMAbsolutePosition:
        m_caret = position;
        break;
    default:
        break;
    }
    m_caret = std::clamp(m_caret, 0, size);
    return m_caret;
}

// The text is encoded in two halves split at the caret, so the size of the first half is the
// caret's byte offset. With the caret after a single "é", that is 2, not 1.
std::pair<std::string, int> X11Preedit::utf8() const
{
    std::u32string_view text = m_text;
    auto at = std::min(static_cast<size_t>(std::max(m_caret, 0)), text.size());
    std::string out = utf8_from_ucs4(text.substr(0, at));
    auto caret = static_cast<int>(out.size());
    out += utf8_from_ucs4(text.substr(at));
    return {std::move(out), caret};
}

std::u32string X11Preedit::decode(XIMText const* text)
{
    std::u32string out;
    // A null text decodes to nothing, which makes draw delete the range it replaces.
    if (!text)
        return out;
    if (text->encoding_is_wchar) {
        // Ends at the stated length or at a zero character, whichever comes first.
        if (text->string.wide_char)
            for (unsigned short i = 0; i < text->length && text->string.wide_char[i]; ++i)
                out += static_cast<char32_t>(text->string.wide_char[i]);
        return out;
    }
    char const* s = text->string.multi_byte;
    if (!s)
        return out;
    // The shift state starts at zero and is carried from one character to the next, as stateful
    // encodings need.
    std::mbstate_t st{};
    size_t left = std::strlen(s);
    // The length counts characters, so it is compared with what has been decoded; the bytes are
    // bounded separately by left.
    while (left && out.size() < text->length) {
        wchar_t wc;
        size_t n = std::mbrtowc(&wc, s, left, &st);
        // A null character, an invalid sequence or one cut short ends the decoding, and the
        // characters before it are kept.
        if (n == 0 || n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2))
            break;
        out += static_cast<char32_t>(wc);
        s += n;
        left -= n;
    }
    return out;
}

std::string fallback_text(char const* buf, int n, KeySym sym)
{
    std::string out = utf8_from_latin1({buf, static_cast<size_t>(std::max(n, 0))});
    // Keysyms with 01 in the top byte hold a code point in the lower 24 bits: 0x010020AC gives
    // U+20AC, the euro sign. This is tried only when the buffer gave no text.
    if (out.empty() && (sym & 0xFF000000) == 0x01000000)
        out = utf8_from_ucs4(std::u32string(1, static_cast<char32_t>(sym & 0x00FFFFFF)));
    return out;
}

} // namespace winsys
