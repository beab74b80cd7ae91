// Answer lines: encoding texts into words and comparing lines word by word.
#include "tests/conformance/conformance_answers.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>

namespace conformance {

std::string percent_encode(std::string_view bytes)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    // Taken as unsigned char so that bytes from 0x80 up stay positive; a negative value would
    // index hex outside its 16 digits.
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
    // The limit counts raw bytes, so an encoded answer can still reach 192 characters.
    if (bytes.size() <= 64)
        return percent_encode(bytes);
    std::uint64_t h = 0xcbf29ce484222325u;
    for (unsigned char c : bytes) {
        // Xor comes before the multiply, as FNV-1a requires; the product wraps modulo 2^64.
        h ^= c;
        h *= 0x100000001b3u;
    }
    // Room for the longest result: 20 digits of length, "B:", 16 hex digits and the terminator
    // make 39.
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
        // Doubled, leading or trailing spaces give empty words, which are skipped.
        if (!word.empty()) {
            // Only the first "=" splits, so "a=b=c" gives a the value "b=c"; a repeated key keeps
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

bool meets(std::string_view got, std::string_view want)
{
    Words have = parse_words(got);
    // One-way check: extra words in got are ignored, and an empty want is met by anything.
    for (auto const& [key, value] : parse_words(want)) {
        auto it = have.find(key);
        if (it == have.end() || (value != "?" && it->second != value))
            return false;
    }
    return true;
}

std::string overlaid(std::string_view want, std::string_view over)
{
    // In want's order, so that the line reads as the table's; new words last.
    Words replace = parse_words(over);
    std::string out;
    auto add = [&](std::string const& key, std::string const& value) {
        if (!out.empty())
            out += ' ';
        out += key + "=" + value;
    };
    Words seen;
    size_t i = 0;
    while (i < want.size()) {
        size_t end = want.find(' ', i);
        if (end == std::string_view::npos)
            end = want.size();
        // Parsed one word at a time because Words sorts by key and would lose want's order.
        Words one = parse_words(want.substr(i, end - i));
        for (auto const& [key, value] : one) {
            auto it = replace.find(key);
            add(key, it == replace.end() ? value : it->second);
            seen[key];
        }
        i = end + 1;
    }
    // Leftovers follow in key order: "b=1 a=2" overlaid with "a=3 c=4" gives "b=1 a=3 c=4".
    for (auto const& [key, value] : replace)
        if (!seen.count(key))
            add(key, value);
    return out;
}

} // namespace conformance
