// Text as AT-SPI2 counts it: in characters (code points), never bytes, with
// the boundaries of its text-at-offset calls (character, word, sentence,
// line) on a single line of text. Out-of-range offsets are clamped, as
// clients pass whatever they have.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace winsys::a11y {

struct Span {
    long start = 0;
    long end = 0;
};

long character_count(std::string_view);
size_t byte_offset(std::string_view, long character); // clamped to the text
long character_offset(std::string_view, size_t byte);
// The characters from start to end; end -1 (or past the end) means to the end.
std::string characters(std::string_view, long start, long end);
std::string characters(std::string_view, Span);

// AtspiTextBoundaryType: 0 char, 1 word start, 2 word end, 3 sentence start,
// 4 sentence end, 5 line start, 6 line end. which: -1 before, 0 at, 1 after.
Span boundary_span(std::string_view, long offset, unsigned boundary, int which);
// AtspiTextGranularity: 0 char, 1 word, 2 sentence, 3 line, 4 paragraph.
Span granularity_span(std::string_view, long offset, unsigned granularity);

} // namespace winsys::a11y
