// Character offsets and boundaries. A word is a run of letters and digits
// (g_unichar_isalnum); the box holds one line, so a line, a sentence and a
// paragraph are the whole text.
#include "winsys/a11y/text_offsets.h"

#include <glib.h>

#include <algorithm>
#include <vector>

namespace winsys::a11y {

long character_count(std::string_view text)
{
    return g_utf8_strlen(text.data(), static_cast<gssize>(text.size()));
}

size_t byte_offset(std::string_view text, long character)
{
    if (character <= 0)
        return 0;
    long n = character_count(text);
    if (character >= n)
        return text.size();
    return static_cast<size_t>(g_utf8_offset_to_pointer(text.data(), character) - text.data());
}

long character_offset(std::string_view text, size_t byte)
{
    byte = std::min(byte, text.size());
    return g_utf8_strlen(text.data(), static_cast<gssize>(byte));
}

std::string characters(std::string_view text, long start, long end)
{
    long n = character_count(text);
    if (end < 0 || end > n)
        end = n;
    start = std::clamp(start, 0L, end);
    size_t from = byte_offset(text, start);
    size_t to = byte_offset(text, end);
    return std::string(text.substr(from, to - from));
}

std::string characters(std::string_view text, Span s)
{
    return characters(text, s.start, s.end);
}

namespace {

std::vector<bool> word_characters(std::string_view text)
{
    std::vector<bool> word;
    for (const char* p = text.data(); p < text.data() + text.size(); p = g_utf8_next_char(p))
        word.push_back(g_unichar_isalnum(g_utf8_get_char(p)));
    return word;
}

// Positions 0..n where a word starts, or where one ends.
std::vector<long> word_boundaries(std::vector<bool> const& word, bool starts)
{
    std::vector<long> out;
    long n = static_cast<long>(word.size());
    for (long i = 0; i <= n; ++i) {
        bool here = i < n && word[i];
        bool before = i > 0 && word[i - 1];
        if (starts ? (here && !before) : (before && !here))
            out.push_back(i);
    }
    return out;
}

// The span between consecutive boundaries around offset, with 0 and n as
// outer edges: the one holding offset, or the one before or after it.
Span between(std::vector<long> marks, long n, long offset, int which)
{
    if (marks.empty() || marks.front() != 0)
        marks.insert(marks.begin(), 0);
    if (marks.back() != n)
        marks.push_back(n);
    // The segment [marks[i], marks[i+1]) holding offset; the last one holds n.
    size_t i = 0;
    while (i + 2 < marks.size() && marks[i + 1] <= offset)
        ++i;
    long target = static_cast<long>(i) + which;
    if (target < 0)
        return {0, 0};
    if (target + 1 >= static_cast<long>(marks.size()))
        return {n, n};
    return {marks[target], marks[target + 1]};
}

} // namespace

Span boundary_span(std::string_view text, long offset, unsigned boundary, int which)
{
    long n = character_count(text);
    offset = std::clamp(offset, 0L, n);
    switch (boundary) {
    case 0: { // a character
        long at = offset + which;
        if (at < 0)
            return {0, 0};
        if (at >= n)
            return {n, n};
        return {at, at + 1};
    }
    case 1:
    case 2: {
        auto word = word_characters(text);
        return between(word_boundaries(word, boundary == 1), n, offset, which);
    }
    default: // the one line
        if (which < 0)
            return {0, 0};
        if (which > 0)
            return {n, n};
        return {0, n};
    }
}

Span granularity_span(std::string_view text, long offset, unsigned granularity)
{
    long n = character_count(text);
    offset = std::clamp(offset, 0L, n);
    if (granularity == 0)
        return offset < n ? Span{offset, offset + 1} : Span{n, n};
    if (granularity != 1)
        return {0, n};
    // The word at offset, or the run between words.
    auto word = word_characters(text);
    if (n == 0)
        return {0, 0};
    long at = std::min(offset, n - 1);
    bool kind = word[at];
    long start = at, end = at + 1;
    while (start > 0 && word[start - 1] == kind)
        --start;
    while (end < n && word[end] == kind)
        ++end;
    return {start, end};
}

} // namespace winsys::a11y
