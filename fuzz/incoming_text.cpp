// A selection's text in pieces, as an owner sends it in one property or by
// INCR: the first two bytes are the requestor's limit, then each piece is a
// byte (the top bit for STRING, the rest its length) and its bytes. Read as
// the clipboard reads them, the pieces must give exactly the text that
// reading all of them at once would, valid UTF-8 within the limit.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "winsys/boundary/incoming_text.h"
#include "winsys/text/text_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    size_t limit = static_cast<size_t>(data[0]) << 8 | data[1];
    std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);

    winsys::IncomingText text(limit);
    std::string whole; // every piece, converted, as one
    bool delivered = false;
    std::string got;
    while (!rest.empty()) {
        auto header = static_cast<unsigned char>(rest[0]);
        bool latin1 = header & 0x80;
        std::string_view piece = rest.substr(1, header & 0x7f);
        rest.remove_prefix(1 + piece.size());
        whole += latin1 ? winsys::utf8_from_latin1(piece) : std::string(piece);
        if (delivered)
            continue; // the owner's further pieces, taken unread
        // Of a longer property only what is wanted is read; the rest is deleted.
        text.take(latin1, piece.substr(0, static_cast<size_t>(text.wanted())));
        if (text.enough()) {
            got = text.text();
            delivered = true;
        }
    }
    if (!delivered)
        got = text.text(); // the closing empty piece
    if (got.size() > limit ||
        !g_utf8_validate(got.data(), static_cast<gssize>(got.size()), nullptr))
        __builtin_trap();
    if (got != winsys::utf8_valid(whole, limit))
        __builtin_trap();
    return 0;
}
