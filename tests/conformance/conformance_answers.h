// The shape of the conformance harness's answers: one line of key=value
// words per step, read by the C++ checks and by the end-to-end test in
// Python alike. Texts travel percent-encoded, so that a value never holds a
// space; long ones are answered by length and hash, not in full.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace conformance {

// Every byte but letters, digits and "-._~" as %XX.
std::string percent_encode(std::string_view bytes);
// As a text is given in an answer: percent-encoded up to 64 bytes, else
// "<length>B:<FNV-1a 64 hash in hex>".
std::string answer_text(std::string_view bytes);

using Words = std::map<std::string, std::string>;
// "a=1 b=2" as {a: 1, b: 2}; a word without "=" has an empty value.
Words parse_words(std::string_view line);
// Whether got gives every word of want with the same value; a wanted "?"
// takes any value, as long as the word is given.
bool meets(std::string_view got, std::string_view want);
// want with the words of over put in place of its own (and added).
std::string overlaid(std::string_view want, std::string_view over);

} // namespace conformance
