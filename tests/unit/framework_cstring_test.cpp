// CString where it can break: buffer handling and empty or null text.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/cstring.h"

namespace {

TEST(CString, ReleaseBufferSetsTheLengthFromWhatWasWritten)
{
    // For GetBuffer and ReleaseBuffer, a release of -1 takes the length up to the NUL, in bytes: h
    // and the two bytes of é make 3.
    struct Case {
        const char* name;
        const char* start;
        int buffer;
        const char* written; // copied with its NUL
        int release;
        const char* expected;
        int expected_length;
    } const cases[] = {
        {"up to the NUL", "", 10, "abc", -1, "abc", 3},
        {"explicit length shorter than written", "", 10, "abc", 2, "ab", 2},
        {"explicit zero", "xyz", 10, "abc", 0, "", 0},
        {"smaller buffer keeps the text", "hello", 2, nullptr, -1, "hello", 5},
        {"negative buffer size is none", "", -5, nullptr, -1, "", 0},
        {"multi-byte text counts bytes", "", 8, "h\xc3\xa9", -1, "h\xc3\xa9", 3},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        CString s(c.start);
        // A request of 2 over "hello" keeps all five characters, and -5 still has to give a usable
        // pointer.
        char* buffer = s.GetBuffer(c.buffer);
        ASSERT_NE(buffer, nullptr);
        // With nothing written, ReleaseBuffer(-1) measures the starting text, which must have
        // survived GetBuffer.
        if (c.written)
            std::memcpy(buffer, c.written, std::strlen(c.written) + 1);
        s.ReleaseBuffer(c.release);
        EXPECT_STREQ(static_cast<const char*>(s), c.expected);
        EXPECT_EQ(s.GetLength(), c.expected_length);
        EXPECT_EQ(s.IsEmpty(), c.expected_length == 0);
    }
}

TEST(CString, ALengthPastTheBufferIsClampedToIt)
{
    CString s;
    char* buffer = s.GetBuffer(4);
    std::memcpy(buffer, "abcd", 5); // fills the buffer and its NUL slot
    // The length asked for is cut to the 4 characters that GetBuffer was given, so 1000 reads
    // nothing behind the buffer.
    s.ReleaseBuffer(1000);
    EXPECT_EQ(s.GetLength(), 4);
    EXPECT_EQ(s, "abcd");
}

TEST(CString, NullTextIsEmpty)
{
    const char* none = nullptr;
    CString s(none);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_STREQ(s, "");
    s = "text";
    s = none;
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s, "");
    // Null compares as empty text, and s is empty because assigning null dropped "text".
    EXPECT_TRUE(s == none);
}

} // namespace
