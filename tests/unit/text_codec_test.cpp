// The window system's text conversions: outside bytes made valid UTF-8 (and
// cut short without splitting a character), Latin-1 both ways, and code
// points from input methods.
#include <gtest/gtest.h>

#include <glib.h>

#include <random>
#include <string>

#include "winsys/text/text_codec.h"

using namespace std::string_literals;

namespace {

// Holds the conversions to tables of input, limit and exact expected bytes, then to generated
// bytes where no output is spelled out and only properties are checked: valid, within the limit,
// unchanged by a second pass. GLib's validator serves as the independent judge in those checks. As
// a limit, npos means no limit at all.
constexpr auto npos = std::string::npos;
// U+FFFD takes three bytes in UTF-8, so replacing one bad byte makes the text two bytes longer.
// The limits below count those output bytes.
std::string const fffd = "\xEF\xBF\xBD";

// With an explicit length, g_utf8_validate also refuses a NUL inside the text, so this checks that
// no NUL is left as well as that the encoding is right.
bool valid(std::string const& s)
{
    return g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr);
}

} // namespace

TEST(TextCodec, InvalidBytesBecomeReplacementsOneEach)
{
    // The limit counts bytes of output, not of input: "\xFF\xFF" with a limit of 4 gives one
    // replacement of 3 bytes, as a second would make 6. A broken sequence is replaced byte by
    // byte, so the three bytes of a surrogate give three replacements. Where a literal is split,
    // as before "A", the next letter would otherwise be read as part of the hex escape.
    struct Row {
        const char* name;
        std::string in;
        size_t max;
        std::string out;
    } const rows[] = {
        {"ASCII", "hello", npos, "hello"},
        {"every length of character", "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80", npos,
         "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"the last code point", "\xF4\x8F\xBF\xBF", npos, "\xF4\x8F\xBF\xBF"},
        {"a stray continuation byte", "a\x80z", npos, "a" + fffd + "z"},
        {"bytes that start nothing", "\xFE\xFF", npos, fffd + fffd},
        {"an overlong slash", "\xC0\xAF", npos, fffd + fffd},
        {"an overlong three-byte form", "\xE0\x80\xAF", npos, fffd + fffd + fffd},
        {"a surrogate", "\xED\xA0\x80", npos, fffd + fffd + fffd},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", npos, fffd + fffd + fffd + fffd},
        {"cut off at the end", "ab\xE2\x82", npos, "ab" + fffd + fffd},
        {"cut off by ASCII",
         "\xE2\x82"
         "A",
         npos, fffd + fffd + "A"},
        {"NUL", "a\0z"s, npos, "a" + fffd + "z"},
        {"nothing", "", npos, ""},
        {"cut at a boundary", "ab\xE2\x82\xAC", 4, "ab"},
        {"a character that just fits", "ab\xE2\x82\xAC", 5, "ab\xE2\x82\xAC"},
        {"a four-byte character that does not fit", "a\xF0\x9F\x98\x80", 4, "a"},
        {"no spurious replacement where the input is cut", "a\xF0\x9F\x98\x80xyz", 4, "a"},
        {"replacements count in the limit", "\xFF\xFF", 4, fffd},
        {"a limit of nothing", "abc", 0, ""},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(winsys::utf8_valid(row.in, row.max), row.out);
    }
}

TEST(TextCodec, AHugeInputIsCutAtACharacterWithinTheLimit)
{
    struct Row {
        const char* name;
        std::string unit;
        std::string kept; // what each unit becomes
    } const rows[] = {
        {"two-byte letters", "\xC3\xA9", "\xC3\xA9"},
        {"four-byte characters", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"invalid bytes", "\xFF", fffd},
    };
    // The remainders are 1, 2 and 1, so the limit falls inside a character in each row: the
    // two-byte and four-byte rows can keep 1,000,000 bytes, the replacements 999,999.
    size_t const max = 1'000'001; // a multiple of neither 2, 3 nor 4
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        std::string huge;
        // The loop goes by size, not by number of units, so each row reaches 16 MiB, far more than
        // the limit, whether its unit is one byte or four.
        for (size_t i = 0; huge.size() < (16u << 20); ++i)
            huge += row.unit;
        std::string out = winsys::utf8_valid(huge, max);
        EXPECT_LE(out.size(), max);
        // One more unit would not have fitted: 999,999 + 3 is 1,000,002, just over the limit.
        // Without this, an output cut much too short would pass.
        EXPECT_GT(out.size() + row.kept.size(), max) << "no more cut than a character";
        EXPECT_TRUE(valid(out));
        EXPECT_EQ(out.size() % row.kept.size(), 0u);
        EXPECT_EQ(out.substr(out.size() - row.kept.size()), row.kept);
    }
}

TEST(TextCodec, AnyBytesGiveValidTextWithinTheLimitThatStaysAsItIs)
{
    // The fixed seed gives the same inputs on each run, so a failing round can be repeated.
    std::mt19937 random(10);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(random() % 24, '\0');
        // Three bytes in four are 0x80 or above, which makes broken and whole sequences common;
        // the rest are ASCII, NUL included.
        for (char& c : bytes)
            c = static_cast<char>(random() % 4 ? 0x80 + random() % 0x80 : random() % 0x80);
        // Two rounds in three have a limit of 0 to 29 bytes. Up to 23 input bytes can grow to 69
        // when replaced, so such a limit often cuts.
        size_t max = random() % 3 ? random() % 30 : npos;
        std::string out = winsys::utf8_valid(bytes, max);
        SCOPED_TRACE(testing::PrintToString(bytes) + " max " + std::to_string(max));
        EXPECT_TRUE(valid(out));
        EXPECT_LE(out.size(), max);
        // Converting twice must change nothing, even under the same limit, since the first result
        // already fits it.
        EXPECT_EQ(winsys::utf8_valid(out, max), out);
        // Only valid input without a limit must come back untouched; a NUL is excluded because it
        // is replaced.
        if (max == npos && valid(bytes) && bytes.find('\0') == npos) {
            EXPECT_EQ(out, bytes);
        }
    }
}

TEST(TextCodec, PrefixesEndBetweenCharacters)
{
    // The result is a length in bytes, not a text. For "a" and the euro sign, 1 + 3 bytes, a limit
    // of 3 falls inside the sign and goes back to 1, while 4 takes it whole. If the first
    // character does not fit, the length is 0.
    struct Row {
        std::string text;
        size_t max;
        size_t length;
    } const rows[] = {
        {"", 0, 0},
        {"abc", 2, 2},
        {"a\xE2\x82\xAC", 1, 1},
        {"a\xE2\x82\xAC", 3, 1},
        {"a\xE2\x82\xAC", 4, 4},
        {"a\xE2\x82\xAC", npos, 4},
        {"\xE2\x82\xAC", 2, 0},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.text) + " max " + std::to_string(row.max));
        EXPECT_EQ(winsys::utf8_prefix(row.text, row.max), row.length);
    }
}

TEST(TextCodec, Latin1BothWays)
{
    std::string every_byte;
    // NUL is left out, which leaves 255 characters: 127 of one byte and 128 of two.
    for (int c = 1; c < 256; ++c)
        every_byte += static_cast<char>(c);
    std::string utf8 = winsys::utf8_from_latin1(every_byte);
    EXPECT_TRUE(valid(utf8));
    EXPECT_EQ(g_utf8_strlen(utf8.data(), static_cast<gssize>(utf8.size())), 255);
    EXPECT_EQ(utf8.substr(utf8.size() - 4), "\xC3\xBE\xC3\xBF"); // þ ÿ
    EXPECT_EQ(winsys::latin1_exact(utf8), every_byte) << "the round trip";
    EXPECT_EQ(winsys::latin1_lossy(utf8), every_byte);

    // The exact form gives nothing at all if one character has no Latin-1 byte, while the lossy
    // form puts '?' for it and goes on. Empty text is a success: an empty string, not nullopt.
    struct Row {
        const char* name;
        std::string utf8;
        std::optional<std::string> exact;
        std::string lossy;
    } const rows[] = {
        {"ASCII", "Velmora", "Velmora", "Velmora"},
        {"Latin-1 letters",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         "Gr\xFC\xDF"
         "e",
         "Gr\xFC\xDF"
         "e"},
        {"the euro sign has none",
         "vom \xE2\x82\xAC"
         "uro",
         std::nullopt, "vom ?uro"},
        {"one '?' per character, however long", "\xF0\x9F\x98\x80\xC3\xA9", std::nullopt, "?\xE9"},
        {"invalid bytes", "a\xFFz", std::nullopt, "a?z"},
        {"nothing", "", "", ""},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(winsys::latin1_exact(row.utf8), row.exact);
        EXPECT_EQ(winsys::latin1_lossy(row.utf8), row.lossy);
    }
}

TEST(TextCodec, CodePointsFromAnInputMethod)
{
    // The odd values are given as lists because a literal cannot name a surrogate or 0x110000, and
    // a string built from a literal would stop at its NUL before the conversion saw it. Here a NUL
    // ends the text, whereas utf8_valid replaces it.
    struct Row {
        const char* name;
        std::u32string in;
        std::string out;
    } const rows[] = {
        {"every length", U"a\u00E9\u20AC\U0001F600", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"a surrogate is no character", {U'a', char32_t(0xD800), U'z'}, "a" + fffd + "z"},
        {"nor is anything past U+10FFFF", {char32_t(0x110000)}, fffd},
        {"a NUL ends the text", {U'a', U'\0', U'z'}, "a"},
        {"nothing", U"", ""},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(winsys::utf8_from_ucs4(row.in), row.out);
    }
}
