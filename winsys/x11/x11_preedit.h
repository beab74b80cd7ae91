// What an input method server is composing, and the text it commits: the
// decoding of its XIMText and lookup strings, apart from Xlib's callbacks so
// that it can be fuzzed. All of it is outside input; what leaves here for the
// window system is valid UTF-8 with the caret on a character boundary.
#pragma once

#include "winsys/x11/x11_xlib.h"

#include <string>
#include <utility>

namespace winsys {

class X11Preedit {
public:
    bool empty() const { return m_text.empty(); }
    void clear();
    // XIMPreeditDrawCallbackStruct: chg_length characters from chg_first
    // replaced by the text, then the caret placed; offsets are clamped.
    void draw(XIMPreeditDrawCallbackStruct const&);
    // XIMPreeditCaretCallbackStruct: the caret moved; gives where it now is.
    int move_caret(XIMCaretDirection, int position);
    // The text as UTF-8 and the caret as a byte offset into it.
    std::pair<std::string, int> utf8() const;

    // The text of an XIMText: wide characters, or the locale's multibyte
    // encoding; glibc's wchar_t is UCS-4 in every locale.
    static std::u32string decode(XIMText const*);

private:
    std::u32string m_text;
    int m_caret = 0; // in characters
};

// What XLookupString gives (Latin-1), as UTF-8, for when no input method
// could be opened; keysyms beyond Latin-1 that carry a code point too.
std::string fallback_text(char const* buf, int n, KeySym sym);

} // namespace winsys
