// The single-line edit box. Its text never scrolls: whatever would make the
// text wider than the formatting rectangle is cut to what fits, at a
// character boundary, and the parent hears EN_MAXTEXT. That holds for typing,
// pastes, input-method commits and EM_REPLACESEL alike, because every change
// of the text goes through EditBox::replace. The caret and the selection move
// over grapheme clusters as pango reports them (visually for the arrows, so
// right-to-left runs behave), and words are pango's word boundaries.
#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "winsys/controls/controls.h"
#include "winsys/controls/edit_undo.h"
#include "winsys/internal.h"
#include "winsys/text_sanitize.h"
#include "winsys/theme.h"

namespace winsys {

namespace {

// The formatting rectangle starts this far inside the client area.
constexpr int margin = 2;
// The classic default limit on the length of a single-line box.
constexpr size_t max_bytes = 32767;
// A paste reads no further than this into what it is given: far more than the
// box can ever hold, and a bound on what a huge clipboard costs.
constexpr size_t max_scanned = size_t(1) << 20;
// Typing inserts a few bytes, and one measurement of the result decides.
constexpr size_t small_insert = 64;
// How far past a cut to look to tell whether it splits a cluster.
constexpr size_t cluster_lookahead = 256;
// No writing needs a grapheme cluster of more characters than this (the
// longest emoji sequences have 11), and shaping one costs time that grows
// with the square of its length: a letter under thousands of accents is cut.
constexpr int max_cluster_chars = 32;

// Where a change comes from, which decides how history sees it.
enum class Source {
    typing,  // joins the run of typing before it
    edit,    // one step of its own
    quiet,   // not undoable: the history no longer matches and is dropped
    history, // undo and redo themselves: exact offsets, not recorded
};

bool is_continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The start of the UTF-8 sequence that holds byte i (or i at the end).
size_t char_start(std::string_view s, size_t i)
{
    i = std::min(i, s.size());
    while (i > 0 && i < s.size() && is_continuation(s[i]))
        --i;
    return i;
}

size_t next_char(std::string_view s, size_t i)
{
    if (i >= s.size())
        return s.size();
    ++i;
    while (i < s.size() && is_continuation(s[i]))
        ++i;
    return i;
}

size_t prev_char(std::string_view s, size_t i)
{
    if (i == 0)
        return 0;
    --i;
    while (i > 0 && is_continuation(s[i]))
        --i;
    return i;
}

// Drops the characters of a cluster beyond max_cluster_chars.
void limit_clusters(std::string& text)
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

bool key_down(int vk)
{
    return GetKeyState(vk) & KEY_DOWN_BIT;
}

struct Range {
    size_t anchor = 0;
    size_t caret = 0;
};

class EditBox {
public:
    explicit EditBox(HWND hwnd) : m_hwnd(hwnd) { rebuild_layout(); }
    ~EditBox()
    {
        if (m_layout)
            g_object_unref(m_layout);
        if (m_shown)
            g_object_unref(m_shown);
    }

    LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);

private:
    // All edits come through here; callers may pass any offsets and any text.
    // exact: from and to are taken as they are (undo, Backspace inside a
    // cluster) instead of being widened to whole clusters.
    void replace(size_t from, size_t to, std::string_view text, Source,
                 std::optional<Range> select = {}, bool exact = false);
    size_t fit(std::string const& before, std::string const& insert,
               std::string const& after) const;
    int text_width(std::string const&) const;
    void rebuild_layout();
    void rebuild_shown();

    // Positions. Indices are byte offsets into m_text; offsets count characters.
    const PangoLogAttr* log_attrs(int& n) const;
    long offset_of(size_t index) const;
    size_t index_of(long offset) const;
    size_t snap(size_t index) const;         // back to a cluster boundary
    size_t snap_forward(size_t index) const; // on to a cluster boundary
    size_t move_visually(size_t index, int direction) const;
    size_t prev_word_start(size_t index) const;
    size_t next_word_end(size_t index) const;
    std::pair<size_t, size_t> segment_at(size_t index) const; // a word, or the gap between two
    bool right_to_left() const;
    size_t index_at(int x) const; // the caret position nearest to x
    size_t char_at(int x) const;  // the character under x
    int x_of(size_t index) const;
    int caret_x() const;
    int text_top() const;
    RECT formatting_rect() const;

    // Caret and selection.
    bool has_selection() const { return m_anchor != m_caret; }
    size_t selection_start() const { return std::min(m_anchor, m_caret); }
    size_t selection_end() const { return std::max(m_anchor, m_caret); }
    std::string selected_text() const;
    void set_caret(size_t caret, bool extend);
    void set_selection(size_t anchor, size_t caret);
    void update_caret();

    // Commands.
    void move_horizontally(int direction, bool by_word, bool extend);
    void backspace();
    void delete_forward();
    void delete_word(int direction);
    void copy();
    void cut();
    void clear();
    void paste(Selection);
    void on_clipboard_text(WPARAM, LPARAM);
    bool undo();
    bool redo();
    void context_menu(LPARAM screen_point);

    // Input.
    void on_key(WPARAM key);
    bool on_sys_key(WPARAM key, LPARAM lp);
    void on_char(char32_t);
    bool take_focus();
    void on_button_down(LPARAM, bool extend);
    void on_double_click(LPARAM);
    void on_mouse_move(LPARAM);
    void on_button_up();
    void on_middle_click(LPARAM);
    void on_composition(WPARAM, LPARAM);

    void paint();

    HWND m_hwnd;
    std::string m_text;
    size_t m_caret = 0;
    size_t m_anchor = 0;
    bool m_focused = false;
    bool m_tracking = false;                              // a drag selection is under way
    std::optional<std::pair<size_t, size_t>> m_word_drag; // it started with a double click
    bool m_menu_open = false;
    std::optional<Selection> m_pending_paste; // the one request whose answer we wait for
    EditUndo m_undo;
    PangoLayout* m_layout = nullptr; // the text
    // What an input method is composing, shown at the caret but not yet text.
    std::string m_preedit;
    size_t m_preedit_caret = 0;
    PangoLayout* m_shown = nullptr; // the text with the preedit in it, while there is one
};

// ---- Layout and positions ----

void EditBox::rebuild_layout()
{
    if (m_layout)
        g_object_unref(m_layout);
    m_layout = make_layout(m_text);
    pango_layout_set_single_paragraph_mode(m_layout, TRUE);
    rebuild_shown();
}

void EditBox::rebuild_shown()
{
    if (m_shown)
        g_object_unref(m_shown);
    m_shown = nullptr;
    if (m_preedit.empty())
        return;
    std::string shown = m_text.substr(0, m_caret) + m_preedit + m_text.substr(m_caret);
    m_shown = make_layout(shown);
    pango_layout_set_single_paragraph_mode(m_shown, TRUE);
    PangoAttrList* attrs = pango_attr_list_new();
    PangoAttribute* underline = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    underline->start_index = static_cast<guint>(m_caret);
    underline->end_index = static_cast<guint>(m_caret + m_preedit.size());
    pango_attr_list_insert(attrs, underline);
    pango_layout_set_attributes(m_shown, attrs);
    pango_attr_list_unref(attrs);
}

RECT EditBox::formatting_rect() const
{
    RECT r;
    GetClientRect(m_hwnd, &r);
    return {r.left + margin, r.top, std::max(r.left + margin, r.right - margin), r.bottom};
}

int EditBox::text_top() const
{
    RECT r;
    GetClientRect(m_hwnd, &r);
    return std::max(0, (r.height() - line_height()) / 2);
}

int EditBox::text_width(std::string const& text) const
{
    PangoLayout* layout = make_layout(text);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    return logical.width;
}

// How many bytes of insert fit between before and after, cut at a cluster
// boundary. Widths are of the shaped result, measured whole, since shaping
// joins and reorders across the seams.
size_t EditBox::fit(std::string const& before, std::string const& insert,
                    std::string const& after) const
{
    if (insert.empty())
        return 0;
    int room = formatting_rect().width();
    std::string candidate;
    auto fits = [&](size_t n) {
        candidate.assign(before).append(insert, 0, n).append(after);
        return text_width(candidate) <= room;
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

const PangoLogAttr* EditBox::log_attrs(int& n) const
{
    return pango_layout_get_log_attrs_readonly(m_layout, &n);
}

long EditBox::offset_of(size_t index) const
{
    return g_utf8_pointer_to_offset(m_text.c_str(),
                                    m_text.c_str() + std::min(index, m_text.size()));
}

size_t EditBox::index_of(long offset) const
{
    return static_cast<size_t>(g_utf8_offset_to_pointer(m_text.c_str(), offset) - m_text.c_str());
}

size_t EditBox::snap(size_t index) const
{
    index = char_start(m_text, index);
    int n = 0;
    const PangoLogAttr* attrs = log_attrs(n);
    long offset = offset_of(index);
    while (offset > 0 && offset < n && !attrs[offset].is_cursor_position)
        --offset;
    return index_of(offset);
}

size_t EditBox::snap_forward(size_t index) const
{
    index = char_start(m_text, index);
    while (index < m_text.size() && snap(index) != index)
        index = next_char(m_text, index);
    return index;
}

size_t EditBox::move_visually(size_t index, int direction) const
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
    return snap(i);
}

size_t EditBox::prev_word_start(size_t index) const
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

size_t EditBox::next_word_end(size_t index) const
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

std::pair<size_t, size_t> EditBox::segment_at(size_t index) const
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

bool EditBox::right_to_left() const
{
    PangoLayoutLine* line = pango_layout_get_line_readonly(m_layout, 0);
    return line && line->resolved_dir == PANGO_DIRECTION_RTL;
}

size_t EditBox::index_at(int x) const
{
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(m_layout, (x - margin) * PANGO_SCALE, 0, &index, &trailing);
    size_t i = std::min(static_cast<size_t>(std::max(index, 0)), m_text.size());
    while (trailing-- > 0)
        i = next_char(m_text, i);
    return snap(i);
}

size_t EditBox::char_at(int x) const
{
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(m_layout, (x - margin) * PANGO_SCALE, 0, &index, &trailing);
    return snap(std::min(static_cast<size_t>(std::max(index, 0)), m_text.size()));
}

int EditBox::x_of(size_t index) const
{
    PangoRectangle strong;
    pango_layout_get_cursor_pos(m_layout, static_cast<int>(index), &strong, nullptr);
    return margin + PANGO_PIXELS(strong.x);
}

int EditBox::caret_x() const
{
    if (!m_shown)
        return x_of(m_caret);
    PangoRectangle strong;
    pango_layout_get_cursor_pos(m_shown, static_cast<int>(m_caret + m_preedit_caret), &strong,
                                nullptr);
    return margin + PANGO_PIXELS(strong.x);
}

// ---- The one place that changes the text ----

void EditBox::replace(size_t from, size_t to, std::string_view raw, Source source,
                      std::optional<Range> select, bool exact)
{
    HWND hwnd = m_hwnd;
    size_t size = m_text.size();
    from = std::min(from, size);
    to = std::min(to, size);
    if (to < from)
        std::swap(from, to);
    if (exact || source == Source::history) {
        from = char_start(m_text, from);
        to = char_start(m_text, to);
    } else {
        // The ends move out to cluster boundaries, so no cluster is split.
        from = snap(from);
        to = snap_forward(to);
    }
    // Clean no more than could possibly be kept; a few bytes past the room
    // tell whether anything had to go.
    size_t room = max_bytes - std::min(max_bytes, size - (to - from));
    std::string insert = sanitize_single_line(raw.substr(0, max_scanned), room + 4);
    limit_clusters(insert);
    bool cut = false;
    if (insert.size() > room) {
        insert.resize(char_start(insert, room));
        cut = true;
    }
    std::string before = m_text.substr(0, from);
    std::string after = m_text.substr(to);
    size_t n = fit(before, insert, after);
    if (n < insert.size()) {
        insert.resize(n);
        cut = true;
    }

    // Splice, keeping the history in step.
    std::string removed = m_text.substr(from, to - from);
    bool changed = removed != insert;
    if (changed) {
        switch (source) {
        case Source::typing:
        case Source::edit:
            m_undo.record({from, removed, insert, m_anchor, m_caret}, source == Source::typing);
            break;
        case Source::quiet:
            m_undo.clear();
            break;
        case Source::history:
            if (cut) // the box has become too narrow to give back what was there
                m_undo.clear();
            break;
        }
        m_text = before + insert + after;
        rebuild_layout();
        InvalidateRect(hwnd, nullptr, FALSE);
    }

    // The caret goes after what went in, unless the caller says otherwise.
    size_t end = from + insert.size();
    Range r = select.value_or(Range{end, end});
    r = {std::min(r.anchor, m_text.size()), std::min(r.caret, m_text.size())};
    if (!changed && (has_selection() || r.anchor != r.caret))
        InvalidateRect(hwnd, nullptr, FALSE);
    m_anchor = r.anchor;
    m_caret = r.caret;
    if (source != Source::typing)
        m_undo.close_group();
    update_caret();

    // The parent may do anything when it hears, even destroy us.
    if (changed)
        notify_parent(hwnd, EN_CHANGE);
    if (cut && IsWindow(hwnd))
        notify_parent(hwnd, EN_MAXTEXT);
}

// ---- Caret and selection ----

std::string EditBox::selected_text() const
{
    return m_text.substr(selection_start(), selection_end() - selection_start());
}

void EditBox::update_caret()
{
    if (!m_preedit.empty())
        rebuild_shown();
    if (m_focused)
        SetCaretPos(std::min(caret_x(), static_cast<int>(formatting_rect().right)), text_top());
}

void EditBox::set_caret(size_t caret, bool extend)
{
    set_selection(extend ? m_anchor : caret, caret);
}

// Any selection the user makes is also PRIMARY, as on every X desktop; a
// drag claims it once, when the button goes up.
void EditBox::set_selection(size_t anchor, size_t caret)
{
    anchor = snap(anchor);
    caret = snap(caret);
    if (anchor == m_anchor && caret == m_caret)
        return;
    bool repaint = has_selection() || anchor != caret;
    m_anchor = anchor;
    m_caret = caret;
    m_undo.close_group();
    if (repaint)
        InvalidateRect(m_hwnd, nullptr, FALSE);
    update_caret();
    if (has_selection() && !m_tracking)
        set_selection_text(Selection::primary, selected_text());
}

// ---- Commands ----

void EditBox::move_horizontally(int direction, bool by_word, bool extend)
{
    if (by_word) {
        // Words go in reading order: leftwards is backwards in left-to-right text.
        bool forward = (direction > 0) != right_to_left();
        set_caret(forward ? next_word_end(m_caret) : prev_word_start(m_caret), extend);
    } else if (has_selection() && !extend) {
        // Collapse to the side the arrow points to, visually.
        size_t a = selection_start(), b = selection_end();
        bool a_left = x_of(a) <= x_of(b);
        set_caret((direction < 0) == a_left ? a : b, false);
    } else {
        set_caret(move_visually(m_caret, direction), extend);
    }
}

void EditBox::backspace()
{
    if (has_selection()) {
        clear();
        return;
    }
    if (m_caret == 0)
        return;
    // Back over one cluster; where pango says a cluster is spelt character
    // by character (Indic scripts, for one), over its last character only.
    size_t from = snap(m_caret - 1);
    int n = 0;
    const PangoLogAttr* attrs = log_attrs(n);
    long o = offset_of(m_caret);
    bool one_char = o < n && attrs[o].backspace_deletes_character;
    if (one_char)
        from = prev_char(m_text, m_caret);
    replace(from, m_caret, {}, Source::edit, {}, one_char);
}

void EditBox::delete_forward()
{
    if (has_selection())
        clear();
    else if (m_caret < m_text.size())
        replace(m_caret, next_char(m_text, m_caret), {}, Source::edit);
}

void EditBox::delete_word(int direction)
{
    if (has_selection())
        clear();
    else if (direction < 0)
        replace(prev_word_start(m_caret), m_caret, {}, Source::edit);
    else
        replace(m_caret, next_word_end(m_caret), {}, Source::edit);
}

void EditBox::copy()
{
    if (has_selection())
        set_selection_text(Selection::clipboard, selected_text());
}

void EditBox::cut()
{
    copy();
    clear();
}

void EditBox::clear()
{
    if (has_selection())
        replace(selection_start(), selection_end(), {}, Source::edit);
}

// Never waits: the text comes later as WM_CLIPBOARDTEXT. Only the latest
// request counts, so an owner that never answers leaves nothing behind.
void EditBox::paste(Selection which)
{
    m_pending_paste = which;
    request_selection_text(m_hwnd, which);
}

void EditBox::on_clipboard_text(WPARAM wp, LPARAM lp)
{
    auto which = static_cast<Selection>(HIWORD(wp));
    if (m_pending_paste != which)
        return;
    m_pending_paste.reset();
    auto const* text = reinterpret_cast<std::string const*>(lp);
    if (!LOWORD(wp) || !text)
        return;
    // A clipboard with nothing usable in it leaves the selection alone.
    std::string_view head = std::string_view(*text).substr(0, max_scanned);
    if (sanitize_single_line(head, 8).empty()) // room for any one character
        return;
    replace(selection_start(), selection_end(), head, Source::edit);
}

bool EditBox::undo()
{
    if (!m_undo.can_undo())
        return false;
    EditChange c = m_undo.take_undo();
    replace(c.pos, c.pos + c.inserted.size(), c.removed, Source::history,
            Range{c.anchor_before, c.caret_before});
    return true;
}

bool EditBox::redo()
{
    if (!m_undo.can_redo())
        return false;
    EditChange c = m_undo.take_redo();
    size_t end = c.pos + c.inserted.size();
    replace(c.pos, c.pos + c.removed.size(), c.inserted, Source::history, Range{end, end});
    return true;
}

void EditBox::context_menu(LPARAM lp)
{
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    if (p.x == -1 && p.y == -1) {
        // From the keyboard: just below the caret.
        p = {std::min(x_of(m_caret), static_cast<int>(formatting_rect().right)),
             text_top() + line_height()};
        ClientToScreen(m_hwnd, &p);
    }
    bool all = selection_start() == 0 && selection_end() == m_text.size();
    HMENU menu = CreatePopupMenu();
    auto add = [&](UINT id, const char* text, bool enabled) {
        AppendMenu(menu, MF_STRING | (enabled ? 0 : MF_GRAYED), id, text);
    };
    // The items' ids are the messages they send.
    add(WM_UNDO, "&Undo", m_undo.can_undo());
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    add(WM_CUT, "Cu&t", has_selection());
    add(WM_COPY, "&Copy", has_selection());
    // What the clipboard holds is known only by asking its owner, which may
    // take any time or never answer, so Paste is always offered.
    add(WM_PASTE, "&Paste", true);
    add(WM_CLEAR, "&Delete", has_selection());
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    add(EM_SETSEL, "Select &All", !m_text.empty() && !all);

    HWND hwnd = m_hwnd;
    m_menu_open = true; // the selection stays lit while the menu has the focus
    auto chosen = static_cast<UINT>(TrackPopupMenu(
        menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, p.x, p.y, 0, hwnd, nullptr));
    DestroyMenu(menu);
    if (!IsWindow(hwnd))
        return; // closed while the menu was open: this object is gone
    m_menu_open = false;
    InvalidateRect(hwnd, nullptr, FALSE);
    if (chosen == EM_SETSEL)
        SendMessage(hwnd, EM_SETSEL, 0, -1);
    else if (chosen)
        SendMessage(hwnd, chosen, 0, 0);
}

// ---- Input ----

void EditBox::on_key(WPARAM key)
{
    bool shift = key_down(VK_SHIFT);
    bool ctrl = key_down(VK_CONTROL);
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
        move_horizontally(key == VK_LEFT ? -1 : 1, ctrl, shift);
        break;
    case VK_HOME:
        set_caret(0, shift);
        break;
    case VK_END:
        set_caret(m_text.size(), shift);
        break;
    case VK_BACK:
        if (ctrl)
            delete_word(-1);
        else
            backspace();
        break;
    case VK_DELETE:
        if (shift && !ctrl)
            cut();
        else if (ctrl)
            delete_word(1);
        else
            delete_forward();
        break;
    case VK_INSERT:
        if (ctrl && !shift)
            copy();
        else if (shift && !ctrl)
            paste(Selection::clipboard);
        break;
    case VK_APPS:
        context_menu(-1);
        break;
    case 'A':
        if (ctrl && !shift)
            set_selection(0, m_text.size());
        break;
    case 'C':
        if (ctrl)
            copy();
        break;
    case 'X':
        if (ctrl)
            cut();
        break;
    case 'V':
        if (ctrl)
            paste(Selection::clipboard);
        break;
    case 'Z':
        if (ctrl && shift)
            redo();
        else if (ctrl)
            undo();
        break;
    case 'Y':
        if (ctrl)
            redo();
        break;
    }
}

bool EditBox::on_sys_key(WPARAM key, LPARAM lp)
{
    bool alt = lp & (LPARAM(1) << 29);
    if (key == VK_BACK && alt) {
        if (key_down(VK_SHIFT))
            redo();
        else
            undo();
        return true;
    }
    if (key == VK_F10 && key_down(VK_SHIFT)) {
        context_menu(-1);
        return true;
    }
    return false;
}

void EditBox::on_char(char32_t cp)
{
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0) || (cp >= 0xD800 && cp < 0xE000) ||
        cp > 0x10FFFF)
        return; // control characters are keys, not text
    // Ctrl with a key is a command; AltGr, which some report as Ctrl+Alt, types.
    if (key_down(VK_CONTROL) && !key_down(VK_MENU))
        return;
    char buf[7] = {};
    int n = g_unichar_to_utf8(static_cast<gunichar>(cp), buf);
    replace(selection_start(), selection_end(), std::string_view(buf, static_cast<size_t>(n)),
            Source::typing);
}

bool EditBox::take_focus()
{
    if (GetFocus() != m_hwnd)
        SetFocus(m_hwnd);
    return GetFocus() == m_hwnd;
}

void EditBox::on_button_down(LPARAM lp, bool extend)
{
    if (!take_focus())
        return;
    m_word_drag.reset();
    set_caret(index_at(GET_X_LPARAM(lp)), extend);
    SetCapture(m_hwnd);
    m_tracking = true;
}

void EditBox::on_double_click(LPARAM lp)
{
    if (!take_focus())
        return;
    auto word = segment_at(char_at(GET_X_LPARAM(lp)));
    set_selection(word.first, word.second);
    SetCapture(m_hwnd);
    m_tracking = true;
    m_word_drag = word;
}

// The selection follows the pointer; after a double click, by whole words.
void EditBox::on_mouse_move(LPARAM lp)
{
    if (!m_tracking)
        return;
    size_t i = index_at(GET_X_LPARAM(lp));
    if (!m_word_drag) {
        set_caret(i, true);
        return;
    }
    auto [start, end] = *m_word_drag;
    if (i < start)
        set_selection(end, segment_at(i).first);
    else if (i > end)
        set_selection(start, segment_at(prev_char(m_text, i)).second);
    else
        set_selection(start, end);
}

void EditBox::on_button_up()
{
    if (!m_tracking)
        return;
    m_tracking = false;
    m_word_drag.reset();
    ReleaseCapture();
    if (has_selection())
        set_selection_text(Selection::primary, selected_text());
}

// The middle button pastes PRIMARY where it is clicked.
void EditBox::on_middle_click(LPARAM lp)
{
    if (!take_focus())
        return;
    set_caret(index_at(GET_X_LPARAM(lp)), false);
    paste(Selection::primary);
}

void EditBox::on_composition(WPARAM wp, LPARAM lp)
{
    auto const* text = reinterpret_cast<std::string const*>(lp);
    std::string preedit = text ? sanitize_single_line(*text, max_bytes) : std::string();
    size_t caret = char_start(preedit, std::min(static_cast<size_t>(wp), preedit.size()));
    if (preedit == m_preedit && caret == m_preedit_caret)
        return;
    m_preedit = std::move(preedit);
    m_preedit_caret = caret;
    rebuild_shown();
    InvalidateRect(m_hwnd, nullptr, FALSE);
    update_caret();
}

// ---- Drawing ----

void EditBox::paint()
{
    PAINTSTRUCT ps;
    cairo_t* cr = BeginPaint(m_hwnd, &ps);
    if (!cr)
        return;
    RECT r;
    GetClientRect(m_hwnd, &r);
    auto brush = reinterpret_cast<HBRUSH>(SendMessage(GetParent(m_hwnd), WM_CTLCOLOREDIT,
                                                      reinterpret_cast<WPARAM>(cr),
                                                      reinterpret_cast<LPARAM>(m_hwnd)));
    if (!brush)
        brush = GetSysColorBrush(COLOR_WINDOW);
    FillRect(cr, &r, brush);
    int top = text_top();
    bool enabled = IsWindowEnabled(m_hwnd);
    PangoLayout* layout = m_shown ? m_shown : m_layout;
    if (m_shown || !m_text.empty())
        show_line(cr, layout, margin, top,
                  GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    if ((m_focused || m_menu_open) && has_selection()) {
        // The selected runs again, in the highlight colours, clipped to their
        // ranges: a selection across a change of direction is several ranges.
        size_t a = selection_start(), b = selection_end();
        if (m_shown && m_caret == a) { // the preedit sits before the selection
            a += m_preedit.size();
            b += m_preedit.size();
        }
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
        int* ranges = nullptr;
        int n = 0;
        pango_layout_line_get_x_ranges(line, static_cast<int>(a), static_cast<int>(b), &ranges, &n);
        cairo_save(cr);
        for (int i = 0; i < n; ++i) {
            int x0 = margin + PANGO_PIXELS(ranges[2 * i]);
            int x1 = margin + PANGO_PIXELS(ranges[2 * i + 1]);
            cairo_rectangle(cr, x0, top, x1 - x0, line_height());
        }
        g_free(ranges);
        cairo_clip(cr);
        fill_rect(cr, r, GetSysColor(COLOR_HIGHLIGHT));
        show_line(cr, layout, margin, top, GetSysColor(COLOR_HIGHLIGHTTEXT));
        cairo_restore(cr);
    }
    EndPaint(m_hwnd, &ps);
}

LRESULT EditBox::handle(UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        paint();
        return 0;
    case WM_GETTEXT: {
        if (wp == 0 || !lp)
            return 0;
        size_t n = char_start(m_text, std::min(m_text.size(), static_cast<size_t>(wp - 1)));
        std::copy_n(m_text.data(), n, reinterpret_cast<char*>(lp));
        reinterpret_cast<char*>(lp)[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(m_text.size());
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lp);
        replace(0, m_text.size(), text ? text : "", Source::quiet, Range{0, 0});
        return TRUE;
    }
    case WM_SETFOCUS:
        m_focused = true;
        CreateCaret(m_hwnd, 1, line_height());
        update_caret();
        ShowCaret(m_hwnd);
        if (has_selection())
            InvalidateRect(m_hwnd, nullptr, FALSE);
        notify_parent(m_hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        m_focused = false;
        m_tracking = false;
        m_word_drag.reset();
        DestroyCaret();
        if (has_selection() || !m_preedit.empty())
            InvalidateRect(m_hwnd, nullptr, FALSE);
        if (!m_preedit.empty()) {
            // Leaving mid-composition commits what was composed, as it was
            // shown, the way other toolkits do; the input method is reset.
            std::string composed = std::move(m_preedit);
            m_preedit.clear();
            replace(selection_start(), selection_end(), composed, Source::typing);
        }
        m_preedit.clear();
        rebuild_shown();
        notify_parent(m_hwnd, EN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
        on_button_down(lp, wp & MK_SHIFT);
        return 0;
    case WM_LBUTTONDBLCLK:
        on_double_click(lp);
        return 0;
    case WM_MOUSEMOVE:
        on_mouse_move(lp);
        return 0;
    case WM_LBUTTONUP:
        on_button_up();
        return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        on_middle_click(lp);
        return 0;
    case WM_RBUTTONDOWN:
        take_focus(); // the menu that follows acts on this box
        return 0;
    case WM_CONTEXTMENU:
        context_menu(lp);
        return 0;
    case WM_CAPTURECHANGED:
        m_tracking = false;
        m_word_drag.reset();
        return 0;
    case WM_KEYDOWN:
        on_key(wp);
        return 0;
    case WM_SYSKEYDOWN:
        if (on_sys_key(wp, lp))
            return 0;
        break;
    case WM_CHAR:
        on_char(static_cast<char32_t>(wp));
        return 0;
    case WM_IME_COMPOSITION:
        on_composition(wp, lp);
        return 0;
    case WM_TEXTCOMMIT:
        // Like typing, but in one piece, so that the width limit cuts it
        // between clusters.
        if (auto const* text = reinterpret_cast<std::string const*>(lp))
            replace(selection_start(), selection_end(), *text, Source::typing);
        return TRUE;
    case WM_CLIPBOARDTEXT:
        on_clipboard_text(wp, lp);
        return 0;
    case WM_SIZE:
        update_caret();
        return 0;
    case WM_COPY:
        copy();
        return 0;
    case WM_CUT:
        cut();
        return 0;
    case WM_PASTE:
        paste(Selection::clipboard);
        return 0;
    case WM_CLEAR:
        clear();
        return 0;
    case WM_UNDO:
    case EM_UNDO:
        return undo();
    case EM_CANUNDO:
        return m_undo.can_undo();
    case EM_EMPTYUNDOBUFFER:
        m_undo.clear();
        return 0;
    case EM_GETSEL:
        if (wp)
            *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(selection_start());
        if (lp)
            *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(selection_end());
        return MAKELPARAM(static_cast<WORD>(selection_start()), static_cast<WORD>(selection_end()));
    case EM_SETSEL: {
        // A start of -1 removes the selection; an end of -1 is the end of the text.
        auto start = static_cast<long>(static_cast<std::intptr_t>(wp));
        auto end = static_cast<long>(lp);
        size_t len = m_text.size();
        if (start < 0)
            set_caret(m_caret, false);
        else
            set_selection(std::min(static_cast<size_t>(start), len),
                          end < 0 ? len : std::min(static_cast<size_t>(end), len));
        return 0;
    }
    case EM_REPLACESEL: {
        // wParam says whether the replacement can be undone.
        const char* text = reinterpret_cast<const char*>(lp);
        replace(selection_start(), selection_end(), text ? text : "",
                wp ? Source::edit : Source::quiet);
        return 0;
    }
    case EM_GETRECT:
        if (lp)
            *reinterpret_cast<RECT*>(lp) = formatting_rect();
        return 0;
    }
    return DefWindowProc(m_hwnd, msg, wp, lp);
}

std::unordered_map<HWND, std::unique_ptr<EditBox>> g_edits;

} // namespace

LRESULT edit_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_NCCREATE) {
        g_edits[hwnd] = std::make_unique<EditBox>(hwnd);
        return TRUE;
    }
    auto it = g_edits.find(hwnd);
    if (it == g_edits.end())
        return DefWindowProc(hwnd, msg, wp, lp);
    if (msg == WM_NCDESTROY) {
        g_edits.erase(it);
        return 0;
    }
    return it->second->handle(msg, wp, lp);
}

} // namespace winsys
