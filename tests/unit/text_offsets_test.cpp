// Text as screen readers count it: character offsets over UTF-8, and the
// spans of text-at-offset by character, word and line, at the edges where
// off-by-one faults live (the first and last character, between words,
// offsets out of range).
#include "winsys/a11y/text_offsets.h"

#include <gtest/gtest.h>

using namespace winsys::a11y;

namespace {

// Checks the conversions between character and byte offsets, and the spans found around an offset
// by boundary and by granularity. The tests share this string, whose two-byte é and ö make the two
// counts drift apart: the w is character 6 but byte 7, the r character 8 but byte 10. Spans are in
// characters with the end exclusive, so the words are 0 to 5 and 6 to 11.
constexpr const char* text = "h\u00e9llo w\u00f6rld"; // 11 characters, 13 bytes

TEST(TextOffsets, CharactersNotBytes)
{
    EXPECT_EQ(character_count(text), 11);
    EXPECT_EQ(byte_offset(text, 2), 3u); // after the two-byte é
    EXPECT_EQ(byte_offset(text, 11), 13u);
    EXPECT_EQ(byte_offset(text, 99), 13u); // clamped
    EXPECT_EQ(byte_offset(text, -5), 0u);
    EXPECT_EQ(character_offset(text, 3), 2);
    EXPECT_EQ(character_offset(text, 500), 11);
    EXPECT_EQ(characters(text, 1, 4), "\u00e9ll");
    // An end of -1 means the end of the text, whereas byte_offset takes a negative offset as 0.
    EXPECT_EQ(characters(text, 6, -1), "w\u00f6rld");
    EXPECT_EQ(characters(text, 8, 3), ""); // end before start
    EXPECT_EQ(characters("", 0, -1), "");
}

struct BoundaryRow {
    const char* name;
    long offset;
    unsigned boundary; // AtspiTextBoundaryType
    int which;         // before, at, after
    long start, end;
};

TEST(TextOffsets, Boundaries)
{
    // Word-start spans run from one word's start to the next, so the space at 5 belongs to the
    // first word: 0 to 6. Word-end spans run from end to end, so the same offset gives 5 to 11.
    // Where nothing lies before or after, the span is empty at that edge.
    const BoundaryRow rows[] = {
        {"char at the first", 0, 0, 0, 0, 1},
        {"char at the end", 11, 0, 0, 11, 11},
        {"char before the first", 0, 0, -1, 0, 0},
        {"char after the last", 10, 0, 1, 11, 11},
        {"word start inside the first word", 2, 1, 0, 0, 6},
        {"word start on the space", 5, 1, 0, 0, 6},
        {"word start at the second word", 6, 1, 0, 6, 11},
        {"word start at the end", 11, 1, 0, 6, 11},
        {"word start before the second", 8, 1, -1, 0, 6},
        {"word start after the first", 2, 1, 1, 6, 11},
        {"word end inside the first", 2, 2, 0, 0, 5},
        {"word end on the space", 5, 2, 0, 5, 11},
        {"word end before the second", 8, 2, -1, 0, 5},
        {"line is the whole text", 4, 5, 0, 0, 11},
        {"nothing before the line", 4, 5, -1, 0, 0},
        {"offset past the end clamps", 40, 1, 0, 6, 11},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.name);
        Span s = boundary_span(text, r.offset, r.boundary, r.which);
        EXPECT_EQ(s.start, r.start);
        EXPECT_EQ(s.end, r.end);
    }
}

// Here a gap is a span of its own: offset 5 gives just the space, 5 to 6, where the word-start
// boundary gives 0 to 6.
TEST(TextOffsets, Granularity)
{
    struct Row {
        const char* name;
        long offset;
        unsigned granularity;
        long start, end;
    } const rows[] = {
        {"char", 1, 0, 1, 2},
        {"char at the end is empty", 11, 0, 11, 11},
        {"word", 8, 1, 6, 11},
        {"the gap between words", 5, 1, 5, 6},
        {"word at the end is the last word", 11, 1, 6, 11},
        {"line", 3, 3, 0, 11},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.name);
        Span s = granularity_span(text, r.offset, r.granularity);
        EXPECT_EQ(s.start, r.start);
        EXPECT_EQ(s.end, r.end);
    }
    Span empty = granularity_span("", 0, 1);
    EXPECT_EQ(empty.start, 0);
    EXPECT_EQ(empty.end, 0);
}

} // namespace
