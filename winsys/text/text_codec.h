// Text conversions at the window system's edges, all through glib: UTF-8
// from outside made valid, Latin-1 (the X protocols' STRING) both ways, and
// UCS-4 from input methods. Text inside the window system is always UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace winsys {

// Bytes that should be UTF-8, made so: each byte that starts no valid
// character (overlong forms, surrogates, beyond U+10FFFF, a cut-off sequence,
// NUL) becomes U+FFFD. The result ends at a character boundary within
// max_bytes, and of a huge input no more than that is looked at.
std::string utf8_valid(std::string_view bytes, std::size_t max_bytes = std::string::npos);

// What a key or an input method's commit types, as its library gave it, fit
// for the window system on every display: valid UTF-8, and no DEL, which
// Delete must never type.
std::string typed_text(std::string bytes);

// How much of UTF-8 text fits in max_bytes without cutting a character.
std::size_t utf8_prefix(std::string_view utf8, std::size_t max_bytes);

// Latin-1 as UTF-8; every byte is a character.
std::string utf8_from_latin1(std::string_view latin1);
// UTF-8 as Latin-1, or nothing when a character has no Latin-1 form.
std::optional<std::string> latin1_exact(std::string_view utf8);
// UTF-8 as Latin-1 with '?' for each character that has no Latin-1 form.
std::string latin1_lossy(std::string_view utf8);

// Code points as UTF-8, U+FFFD for those that are no character; a NUL ends them.
std::string utf8_from_ucs4(std::u32string_view);

} // namespace winsys
