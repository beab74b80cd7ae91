// The edit box's line of text in pango. The caret moves over grapheme
// clusters as pango reports them (visually for the arrows, so right-to-left
// runs behave), and words are pango's word boundaries. Widths are of the
// shaped result, measured whole, since shaping joins and reorders across
// the seams of an insertion.
#include "winsys/controls/edit_layout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <vector>

#include "winsys/controls/utf8_steps.h"
#include "winsys/look/theme.h"

namespace winsys {

namespace {

// Typing inserts a few bytes, and one measurement of the result decides.
constexpr size_t small_insert = 64;
// How far past a cut to look to tell whether it splits a cluster.
constexpr size_t cluster_lookahead = 256;
// No writing needs a grapheme cluster of more characters than this (the
// longest emoji sequences have 11), and shaping one costs time that grows
// with the square of its length: a letter under thousands of accents is cut.
constexpr int max_cluster_chars = 32;

PangoLayout* line_layout(std::string const& text, double scale)
{
    PangoLayout* layout = make_layout(text, scale);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    return layout;
}

int width_of(std::string const& text, double scale)
{
    PangoLayout* layout = line_layout(text, scale);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    return logical.width;
}

} // namespace

EditLayout::EditLayout(std::string const& text, double scale) : m_text(text), m_scale(scale)
{
    rebuild();
}

EditLayout::~EditLayout()
{
    if (m_layout)
        g_object_unref(m_layout);
    if (m_shown)
        g_object_unref(m_shown);
}

void EditLayout::rebuild()
{
    if (m_layout)
        g_object_unref(m_layout);
    m_layout = line_layout(m_text, m_scale);
    show_preedit({}, 0);
}

void EditLayout::set_scale(double scale)
{
    if (scale == m_scale)
        return;
    m_scale = scale;
    rebuild();
}

void EditLayout::show_preedit(std::string const& preedit, size_t at)
{
    if (m_shown)
        g_object_unref(m_shown);
    m_shown = nullptr;
    if (preedit.empty())
        return;
    at = std::min(at, m_text.size());
    m_shown = line_layout(m_text.substr(0, at) + preedit + m_text.substr(at), m_scale);
    PangoAttrList* attrs = pango_attr_list_new();
    PangoAttribute* underline = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    underline->start_index = static_cast<guint>(at);
    underline->end_index = static_cast<guint>(at + preedit.size());
    pango_attr_list_insert(attrs, underline);
    pango_layout_set_attributes(m_shown, attrs);
    pango_attr_list_unref(attrs);
}

const PangoLogAttr* EditLayout::log_attrs(int& n) const
{
    return pango_layout_get_log_attrs_readonly(m_layout, &n);
}

long EditLayout::offset_of(size_t index) const
{
    return g_utf8_pointer_to_offset(m_text.c_str(),
                                    m_text.c_str() + std::min(index, m_text.size()));
}

size_t EditLayout::index_of(long offset) const
{
    return static_cast<size_t>(g_utf8_offset_to_pointer(m_text.c_str(), offset) - m_text.c_str());
}

size_t EditLayout::cluster_start(size_t index) const
{
    index = char_start(m_text, index);
    int n = 0;
    const PangoLogAttr* attrs = log_attrs(n);
    long offset = offset_of(index);
    while (offset > 0 && offset < n && !attrs[offset].is_cursor_position)
        --offset;
    return index_of(offset);
}

size_t EditLayout::cluster_end(size_t index) const
{
    index = char_start(m_text, index);
    while (index < m_text.size() && cluster_start(index) != index)
        index = next_char(m_text, index);
    return index;
}

size_t EditLayout::move_visually(size_t index, int direction) const
{
    int new_index = 0, trailing = 0;
    pango_layout_move_cursor_visually(m_layout, TRUE, static_cast<int>(index), 0, direction,
                                      &new_index, &trailing);
    // Off either visual end of the line: the caret stays where it is. (The
    // logical ends are not the visual ones once right-to-left text is in it.)
    if (new_index < 0 || new_index == G_MAXINT)
        return index;
    size_t i = std::min(static_cast<size_t>(new_index), m_text.size());
    while (trailing-- > 0)
        i = next_char(m_text, i);
    return cluster_start(i);
}

size_t EditLayout::prev_word_start(size_t index) const
{
    int n = 0;
    const PangoLogAttr* attrs = log_attrs(n);
    long o = offset_of(index);
    while (o > 0) {
        --o;
        if (attrs[o].is_word_start)
            break;
    }
    return index_of(o);
}

size_t EditLayout::next_word_end(size_t index) const
{
    int n = 0;
    const PangoLogAttr* attrs = log_attrs(n);
    long chars = n - 1;
    long o = offset_of(index);
    while (o < chars) {
        ++o;
        if (attrs[o].is_word_end)
            break;
    }
    return index_of(o);
}

std::pair<size_t, size_t> EditLayout::segment_at(size_t index) const
{
    int n = 0;
    const PangoLogAttr* attrs = log_attrs(n);
    long chars = n - 1;
    if (chars <= 0)
        return {0, 0};
    long o = std::clamp(offset_of(index), 0L, chars - 1);
    long start = 0;
    bool in_word = false;
    for (long p = 0; p <= chars; ++p) {
        bool boundary = p == chars || (in_word ? attrs[p].is_word_end : attrs[p].is_word_start);
        if (boundary && p > start) {
            if (o < p)
                return {index_of(start), index_of(p)};
            start = p;
        }
        if (in_word && attrs[p].is_word_end)
            in_word = false;
        if (attrs[p].is_word_start)
            in_word = true;
    }
    return {index_of(start), m_text.size()};
}

bool EditLayout::backspace_deletes_character(size_t index) const
{
    int n = 0;
    const PangoLogAttr* attrs = log_attrs(n);
    long o = offset_of(index);
    return o < n && attrs[o].backspace_deletes_character;
}

bool EditLayout::right_to_left() const
{
    PangoLayoutLine* line = pango_layout_get_line_readonly(m_layout, 0);
    return line && line->resolved_dir == PANGO_DIRECTION_RTL;
}

size_t EditLayout::index_at(int x) const
{
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(m_layout, x * PANGO_SCALE, 0, &index, &trailing);
    size_t i = std::min(static_cast<size_t>(std::max(index, 0)), m_text.size());
    while (trailing-- > 0)
        i = next_char(m_text, i);
    return cluster_start(i);
}

size_t EditLayout::char_at(int x) const
{
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(m_layout, x * PANGO_SCALE, 0, &index, &trailing);
    return cluster_start(std::min(static_cast<size_t>(std::max(index, 0)), m_text.size()));
}

int EditLayout::x_of(size_t index) const
{
    PangoRectangle strong;
    pango_layout_get_cursor_pos(m_layout, static_cast<int>(index), &strong, nullptr);
    return PANGO_PIXELS(strong.x);
}

int EditLayout::shown_x_of(size_t index) const
{
    PangoRectangle strong;
    pango_layout_get_cursor_pos(shown(), static_cast<int>(index), &strong, nullptr);
    return PANGO_PIXELS(strong.x);
}

double EditLayout::exact_x_of(size_t index, bool in_shown) const
{
    PangoRectangle strong;
    pango_layout_get_cursor_pos(in_shown ? shown() : m_layout, static_cast<int>(index), &strong,
                                nullptr);
    return static_cast<double>(strong.x) / PANGO_SCALE;
}

// Drops the characters of a cluster beyond max_cluster_chars.
void EditLayout::limit_clusters(std::string& text)
{
    int n = static_cast<int>(g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size())));
    if (n <= max_cluster_chars)
        return;
    std::vector<PangoLogAttr> attrs(static_cast<size_t>(n) + 1);
    pango_get_log_attrs(text.c_str(), static_cast<int>(text.size()), -1,
                        pango_language_get_default(), attrs.data(), n + 1);
    std::string kept;
    int in_cluster = 0;
    const char* p = text.c_str();
    for (int i = 0; i < n; ++i) {
        const char* next = g_utf8_next_char(p);
        if (attrs[static_cast<size_t>(i)].is_cursor_position)
            in_cluster = 0;
        if (in_cluster++ < max_cluster_chars)
            kept.append(p, static_cast<size_t>(next - p));
        p = next;
    }
    text = std::move(kept);
}

size_t EditLayout::fit(std::string const& before, std::string const& insert,
                       std::string const& after, int room, double scale)
{
    if (insert.empty())
        return 0;
    std::string candidate;
    auto fits = [&](size_t n) {
        candidate.assign(before).append(insert, 0, n).append(after);
        return width_of(candidate, scale) <= room;
    };
    if (insert.size() <= small_insert && fits(insert.size()))
        return insert.size();
    if (!fits(0))
        return 0;
    // The width grows with the prefix: double it until it no longer fits,
    // then halve the gap. The cost follows what fits, not what was offered.
    size_t lo = 0, hi = insert.size();
    bool bounded = insert.size() <= small_insert; // already known not to fit whole
    for (size_t n = small_insert; !bounded && n < insert.size(); n *= 2) {
        size_t b = char_start(insert, n);
        if (b <= lo)
            continue;
        if (fits(b)) {
            lo = b;
        } else {
            hi = b;
            bounded = true;
        }
    }
    if (!bounded && fits(insert.size()))
        return insert.size();
    while (next_char(insert, lo) < hi) {
        size_t mid = char_start(insert, lo + (hi - lo) / 2);
        if (mid <= lo)
            mid = next_char(insert, lo);
        if (fits(mid))
            lo = mid;
        else
            hi = mid;
    }
    if (lo == 0)
        return 0;
    // Step back until the cut is between two clusters of the insert. The end
    // of a text is always a boundary, so look at the cut with some of what
    // follows it.
    size_t window = char_start(insert, lo + cluster_lookahead);
    int n_chars = static_cast<int>(g_utf8_strlen(insert.c_str(), static_cast<gssize>(window)));
    std::vector<PangoLogAttr> attrs(static_cast<size_t>(n_chars) + 1);
    pango_get_log_attrs(insert.c_str(), static_cast<int>(window), -1, pango_language_get_default(),
                        attrs.data(), n_chars + 1);
    long offset = g_utf8_pointer_to_offset(insert.c_str(), insert.c_str() + lo);
    while (lo > 0 && !attrs[static_cast<size_t>(offset)].is_cursor_position) {
        lo = prev_char(insert, lo);
        --offset;
    }
    return lo;
}

} // namespace winsys
