// Answer lines: encoding texts into words and comparing lines word by word.
#include "tests/conformance/conformance_answers.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>

namespace conformance {

// Turns texts into words without spaces or '=' and compares lines of such words. Both
// percent_encode and answer_text keep those two characters out of their output, so parse_words can
// split on them without any unescaping. A line is compared as a map from key to value, so word
// order doesn't matter.
std::string percent_encode(std::string_view bytes)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    // Unsigned, so that a byte such as 0xE9 indexes hex with 14 and 9, giving "%E9", not a
    // negative index.
    for (unsigned char c : bytes) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string answer_text(std::string_view bytes)
{
    // The limit counts raw bytes; encoded, 64 of them may take 192 characters.
    if (bytes.size() <= 64)
        return percent_encode(bytes);
    std::uint64_t h = 0xcbf29ce484222325u;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3u;
    }
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%zuB:%016" PRIx64, bytes.size(), h);
    return buffer;
}

Words parse_words(std::string_view line)
{
    Words words;
    size_t i = 0;
    while (i < line.size()) {
        size_t end = line.find(' ', i);
        if (end == std::string_view::npos)
            end = line.size();
        std::string_view word = line.substr(i, end - i);
        if (!word.empty()) {
            // Only the first '=' splits: "a=b=c" gives key "a", value "b=c". A repeated key keeps
            // its last value.
            size_t eq = word.find('=');
            if (eq == std::string_view::npos)
                words[std::string(word)] = "";
            else
                words[std::string(word.substr(0, eq))] = std::string(word.substr(eq + 1));
        }
        i = end + 1;
    }
    return words;
}

// Extra words in got are ignored, so an empty want is met by any line.
bool meets(std::string_view got, std::string_view want)
{
    Words have = parse_words(got);
    for (auto const& [key, value] : parse_words(want)) {
        auto it = have.find(key);
        if (it == have.end() || it->second != value)
            return false;
    }
    return true;
}

} // namespace conformance
