// Outside text quoted for one-line messages: whatever comes in, what goes out
// is one short line of valid UTF-8 that still shows what was given.
#include <glib.h>
#include <gtest/gtest.h>

#include <string>

#include "winsys/text/message_text.h"

namespace {

// Each euro sign is one character but three bytes, so euros(70) is 210 bytes and shows whether the
// limit counts characters or bytes.
std::string euros(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "\xe2\x82\xac";
    return s;
}

TEST(QuoteForMessage, ShowsTheTextAndKeepsTheLineWhole)
{
    using namespace std::string_literals;
    // The limit of 64 covers the text between the quotes, with the dots extra. An x and 70 euro
    // signs keep the x and 63 signs; 63 x's and a line break would need 65, so the two-character
    // escape is dropped whole.
    struct Case {
        const char* name;
        std::string raw;
        std::string quoted;
    } const cases[] = {
        {"plain", ":0", "\":0\""},
        {"empty", "", "\"\""},
        {"UTF-8 as it is", "caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""},
        {"a line break cannot start a second line", ":0\nvelmora: fake", "\":0\\nvelmora: fake\""},
        {"terminal escapes", "\x1b[2J\r\t\x7f", "\"\\x1b[2J\\r\\t\\x7f\""},
        {"a NUL inside", "a\0b"s, "\"a\\x00b\""},
        {"quotes and backslashes", "say \"hi\" \\", "\"say \\\"hi\\\" \\\\\""},
        {"C1 controls and Unicode line breaks",
         "a\xc2\x85"
         "b\xe2\x80\xa8",
         "\"a\\u0085b\\u2028\""},
        {"bytes that are not UTF-8", "\xff\xc3", "\"\\xff\\xc3\""},
        {"64 characters fit", std::string(64, 'x'), "\"" + std::string(64, 'x') + "\""},
        {"65 do not", std::string(65, 'x'), "\"" + std::string(64, 'x') + "...\""},
        {"cut between characters, never inside one", "x" + euros(70), "\"x" + euros(63) + "...\""},
        {"cut before an escape that would not fit", std::string(63, 'x') + "\n",
         "\"" + std::string(63, 'x') + "...\""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(winsys::quote_for_message(c.raw), c.quoted);
    }
}

TEST(QuoteForMessage, AHugeValueGivesAShortLine)
{
    std::string huge(100000, 'x');
    huge[500] = '\n';
    std::string quoted = winsys::quote_for_message(huge);
    // 64 one-byte characters, two quotes and three dots make the most allowed, 69 bytes.
    EXPECT_LE(quoted.size(), 64u + 5);
    EXPECT_EQ(quoted.find('\n'), std::string::npos);
    // Every byte in, whatever it is: out comes valid UTF-8 without control characters.
    std::string all;
    // An int counter can reach 256 and end the loop; an unsigned char would wrap to 0.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    // The limit leaves room for 256 four-character escapes, 1024 in all, so no byte is cut off
    // unchecked.
    std::string q = winsys::quote_for_message(all, 10000);
    EXPECT_TRUE(g_utf8_validate(q.data(), static_cast<gssize>(q.size()), nullptr));
    // Unsigned, because bytes from 0x80 up would be negative in a signed char and fail the
    // comparison.
    for (unsigned char c : q)
        EXPECT_TRUE(c >= 0x20 && c != 0x7f) << int(c);
}

} // namespace
