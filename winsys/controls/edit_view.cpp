// The edit box's view and input. Its text never scrolls: whatever would make
// the text wider than the formatting rectangle is cut to what fits, and the
// parent hears EN_MAXTEXT; the model enforces it for every change with the
// measuring this view lends it. Pastes never wait for the other client: the
// text comes later as WM_CLIPBOARDTEXT.
#include "winsys/controls/edit_view.h"

#include <pango/pangocairo.h>

#include <algorithm>

#include "winsys/controls/controls.h"
#include "winsys/controls/utf8_steps.h"
#include "winsys/core/translate.h"
#include "winsys/look/theme.h"
#include "winsys/text/text_sanitize.h"

namespace winsys {

namespace {

// The formatting rectangle starts this far inside the client area.
constexpr int margin = 2;

bool key_down(int vk)
{
    return GetKeyState(vk) & KEY_DOWN_BIT;
}

// The parent may do anything when it hears, even destroy the box, so this
// needs nothing of the box but its handle.
void announce(HWND hwnd, EditModel::Outcome outcome)
{
    if (outcome.changed)
        notify_parent(hwnd, EN_CHANGE);
    if (outcome.cut && IsWindow(hwnd))
        notify_parent(hwnd, EN_MAXTEXT);
}

} // namespace

EditView::EditView(HWND hwnd, std::string& text)
    : m_hwnd(hwnd), m_layout(text, scale_of(hwnd)), m_model(text, *this)
{
    m_model.add_listener(this);
}

void EditView::start_with(std::string_view text)
{
    if (!text.empty())
        m_model.replace(0, 0, text, Source::quiet, Range{0, 0});
}

// ---- What the model asks and tells ----

void EditView::limit_clusters(std::string& insert) const
{
    EditLayout::limit_clusters(insert);
}

size_t EditView::fit(std::string const& before, std::string const& insert,
                     std::string const& after) const
{
    return EditLayout::fit(before, insert, after, formatting_rect().width(), m_layout.scale());
}

void EditView::text_changed(TextChange const&)
{
    m_layout.rebuild();
    InvalidateRect(m_hwnd, nullptr, FALSE);
    update_caret();
}

void EditView::selection_changed(TextPosition, TextPosition)
{
    // Moving the caret alone repaints nothing but the caret.
    bool selected = m_model.has_selection();
    if (selected || m_lit)
        InvalidateRect(m_hwnd, nullptr, FALSE);
    m_lit = selected;
    update_caret();
}

bool EditView::set_text(std::string_view text)
{
    edit(0, m_model.text().size(), text, Source::quiet, Range{0, 0});
    return true;
}

// ---- Geometry ----

RECT EditView::formatting_rect() const
{
    RECT r;
    GetClientRect(m_hwnd, &r);
    return {r.left + margin, r.top, std::max(r.left + margin, r.right - margin), r.bottom};
}

RECT EditView::character_box(size_t index) const
{
    std::string const& text = m_model.text();
    index = m_layout.cluster_start(std::min(index, text.size()));
    // Past the character's last byte, then on to the end of its cluster.
    size_t next = index;
    if (next < text.size())
        ++next;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
        ++next;
    size_t end = m_layout.cluster_end(next);
    int x0 = margin + m_layout.x_of(index);
    int x1 = margin + m_layout.x_of(end);
    int top = text_top();
    return {std::min(x0, x1), top, std::max(x0, x1), top + line_height(m_layout.scale())};
}

size_t EditView::index_at_point(POINT p) const
{
    return m_layout.char_at(p.x - margin);
}

void EditView::replace_range(size_t from, size_t to, std::string_view text)
{
    edit(from, to, text, Source::edit);
}

int EditView::text_top() const
{
    RECT r;
    GetClientRect(m_hwnd, &r);
    return std::max(0, (r.height() - line_height(m_layout.scale())) / 2);
}

int EditView::caret_x() const
{
    if (!m_layout.showing_preedit())
        return margin + m_layout.x_of(m_model.caret());
    return margin + m_layout.shown_x_of(m_model.caret() + m_preedit_caret);
}

void EditView::update_caret()
{
    if (!m_preedit.empty() || m_layout.showing_preedit())
        m_layout.show_preedit(m_preedit, m_model.caret());
    if (!m_focused)
        return;
    int x = caret_x();
    int right = formatting_rect().right;
    SetCaretPos(std::min(x, right), text_top());
    if (x < right) {
        bool shown = m_layout.showing_preedit();
        size_t index = shown ? m_model.caret() + m_preedit_caret : m_model.caret();
        set_caret_exact_x(m_hwnd, margin, m_layout.exact_x_of(index, shown));
    }
}

void EditView::rescaled()
{
    m_layout.set_scale(scale_of(m_hwnd));
    if (m_focused) {
        // The line's height in logical pixels may differ at the new scale.
        CreateCaret(m_hwnd, 1, line_height(m_layout.scale()));
        update_caret();
        ShowCaret(m_hwnd);
    }
    InvalidateRect(m_hwnd, nullptr, FALSE);
}

// ---- Caret and selection ----

void EditView::edit(size_t from, size_t to, std::string_view text, Source source,
                    std::optional<Range> select, bool exact)
{
    HWND hwnd = m_hwnd;
    announce(hwnd, m_model.replace(from, to, text, source, select, exact));
}

void EditView::set_caret(size_t caret, bool extend)
{
    set_selection(extend ? m_model.anchor() : caret, caret);
}

// Any selection the user makes is also PRIMARY, as on every X desktop; a
// drag claims it once, when the button goes up.
void EditView::set_selection(size_t anchor, size_t caret)
{
    if (m_model.set_selection(anchor, caret) && m_model.has_selection() && !m_tracking)
        set_selection_text(Selection::primary, m_model.selected_text());
}

LRESULT EditView::get_selection(WPARAM wp, LPARAM lp) const
{
    auto start = static_cast<DWORD>(m_model.selection_start());
    auto end = static_cast<DWORD>(m_model.selection_end());
    if (wp)
        *reinterpret_cast<DWORD*>(wp) = start;
    if (lp)
        *reinterpret_cast<DWORD*>(lp) = end;
    return MAKELPARAM(static_cast<WORD>(start), static_cast<WORD>(end));
}

// A start of -1 removes the selection; an end of -1 is the end of the text.
void EditView::select(long start, long end)
{
    size_t len = m_model.text().size();
    if (start < 0)
        set_caret(m_model.caret(), false);
    else
        set_selection(std::min(static_cast<size_t>(start), len),
                      end < 0 ? len : std::min(static_cast<size_t>(end), len));
}

// ---- Commands ----

void EditView::move_horizontally(int direction, bool by_word, bool extend)
{
    size_t caret = m_model.caret();
    if (by_word) {
        // Words go in reading order: leftwards is backwards in left-to-right text.
        bool forward = (direction > 0) != m_layout.right_to_left();
        set_caret(forward ? m_layout.next_word_end(caret) : m_layout.prev_word_start(caret),
                  extend);
    } else if (m_model.has_selection() && !extend) {
        // Collapse to the side the arrow points to, visually.
        size_t a = m_model.selection_start(), b = m_model.selection_end();
        bool a_left = m_layout.x_of(a) <= m_layout.x_of(b);
        set_caret((direction < 0) == a_left ? a : b, false);
    } else {
        set_caret(m_layout.move_visually(caret, direction), extend);
    }
}

void EditView::backspace()
{
    if (m_model.has_selection()) {
        clear();
        return;
    }
    size_t caret = m_model.caret();
    if (caret == 0)
        return;
    // Back over one cluster; where pango says a cluster is spelt character
    // by character (Indic scripts, for one), over its last character only.
    size_t from = m_layout.cluster_start(caret - 1);
    bool one_char = m_layout.backspace_deletes_character(caret);
    if (one_char)
        from = prev_char(m_model.text(), caret);
    edit(from, caret, {}, Source::edit, {}, one_char);
}

void EditView::delete_forward()
{
    size_t caret = m_model.caret();
    if (m_model.has_selection())
        clear();
    else if (caret < m_model.text().size())
        edit(caret, next_char(m_model.text(), caret), {}, Source::edit);
}

void EditView::delete_word(int direction)
{
    size_t caret = m_model.caret();
    if (m_model.has_selection())
        clear();
    else if (direction < 0)
        edit(m_layout.prev_word_start(caret), caret, {}, Source::edit);
    else
        edit(caret, m_layout.next_word_end(caret), {}, Source::edit);
}

void EditView::copy()
{
    if (m_model.has_selection())
        set_selection_text(Selection::clipboard, m_model.selected_text());
}

void EditView::cut()
{
    copy();
    clear();
}

void EditView::clear()
{
    if (m_model.has_selection())
        edit(m_model.selection_start(), m_model.selection_end(), {}, Source::edit);
}

void EditView::replace_selection(std::string_view text, bool can_undo)
{
    edit(m_model.selection_start(), m_model.selection_end(), text,
         can_undo ? Source::edit : Source::quiet);
}

// Never waits: the text comes later as WM_CLIPBOARDTEXT. Only the latest
// request counts, so an owner that never answers leaves nothing behind. The
// box asks for no more than it could ever hold, and a character more, which
// tells that a paste was cut (characters that cleaning drops count too).
void EditView::paste(Selection which)
{
    m_pending_paste = which;
    request_selection_text(m_hwnd, which, EditModel::max_bytes + 4);
}

void EditView::on_clipboard_text(WPARAM wp, LPARAM lp)
{
    auto which = static_cast<Selection>(HIWORD(wp));
    if (m_pending_paste != which)
        return;
    m_pending_paste.reset();
    auto const* text = reinterpret_cast<std::string const*>(lp);
    if (!LOWORD(wp) || !text)
        return;
    // A clipboard with nothing usable in it leaves the selection alone.
    if (sanitize_single_line(*text, 8).empty()) // room for any one character
        return;
    edit(m_model.selection_start(), m_model.selection_end(), *text, Source::edit);
}

bool EditView::undo()
{
    HWND hwnd = m_hwnd;
    auto outcome = m_model.undo();
    if (outcome)
        announce(hwnd, *outcome);
    return outcome.has_value();
}

bool EditView::redo()
{
    HWND hwnd = m_hwnd;
    auto outcome = m_model.redo();
    if (outcome)
        announce(hwnd, *outcome);
    return outcome.has_value();
}

void EditView::context_menu(LPARAM lp)
{
    POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    if (p.x == -1 && p.y == -1) {
        // From the keyboard: just below the caret.
        p = {std::min(margin + m_layout.x_of(m_model.caret()),
                      static_cast<int>(formatting_rect().right)),
             text_top() + line_height(m_layout.scale())};
        ClientToScreen(m_hwnd, &p);
    }
    bool selected = m_model.has_selection();
    bool all = m_model.selection_start() == 0 && m_model.selection_end() == m_model.text().size();
    HMENU menu = CreatePopupMenu();
    auto add = [&](UINT id, const char* text, bool enabled) {
        AppendMenu(menu, MF_STRING | (enabled ? 0 : MF_GRAYED), id, text);
    };
    // The items' ids are the messages they send. Their words are the window
    // system's, in the user's language (looked up the first time a menu opens).
    add(WM_UNDO, translate("&Undo"), m_model.can_undo());
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    add(WM_CUT, translate("Cu&t"), selected);
    add(WM_COPY, translate("&Copy"), selected);
    // What the clipboard holds is known only by asking its owner, which may
    // take any time or never answer, so Paste is always offered.
    add(WM_PASTE, translate("&Paste"), true);
    add(WM_CLEAR, translate("&Delete"), selected);
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    add(EM_SETSEL, translate("Select &All"), !m_model.text().empty() && !all);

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

void EditView::on_key(WPARAM key)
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
        set_caret(m_model.text().size(), shift);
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
            set_selection(0, m_model.text().size());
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

bool EditView::on_sys_key(WPARAM key, LPARAM lp)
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

void EditView::on_char(char32_t cp)
{
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0) || (cp >= 0xD800 && cp < 0xE000) ||
        cp > 0x10FFFF)
        return; // control characters are keys, not text
    // Ctrl with a key is a command; AltGr, which some report as Ctrl+Alt, types.
    if (key_down(VK_CONTROL) && !key_down(VK_MENU))
        return;
    char buf[7] = {};
    int n = g_unichar_to_utf8(static_cast<gunichar>(cp), buf);
    edit(m_model.selection_start(), m_model.selection_end(),
         std::string_view(buf, static_cast<size_t>(n)), Source::typing);
}

// Like typing, but in one piece, so that the width limit cuts it between
// clusters.
void EditView::on_text_commit(LPARAM lp)
{
    if (auto const* text = reinterpret_cast<std::string const*>(lp))
        edit(m_model.selection_start(), m_model.selection_end(), *text, Source::typing);
}

bool EditView::take_focus()
{
    if (GetFocus() != m_hwnd)
        SetFocus(m_hwnd);
    return GetFocus() == m_hwnd;
}

void EditView::on_set_focus()
{
    m_focused = true;
    CreateCaret(m_hwnd, 1, line_height(m_layout.scale()));
    update_caret();
    ShowCaret(m_hwnd);
    if (m_model.has_selection())
        InvalidateRect(m_hwnd, nullptr, FALSE);
    notify_parent(m_hwnd, EN_SETFOCUS);
}

void EditView::on_settings_changed()
{
    m_layout.rebuild();
    if (m_focused) {
        CreateCaret(m_hwnd, 1, line_height(m_layout.scale()));
        ShowCaret(m_hwnd);
    }
    std::string const& text = m_model.text();
    if (fit({}, text, {}) < text.size()) {
        std::string whole = text;
        edit(0, whole.size(), whole, Source::quiet, Range{m_model.anchor(), m_model.caret()});
    } else {
        update_caret();
        InvalidateRect(m_hwnd, nullptr, FALSE);
    }
}

void EditView::on_kill_focus()
{
    m_focused = false;
    m_tracking = false;
    m_word_drag.reset();
    DestroyCaret();
    if (m_model.has_selection() || !m_preedit.empty())
        InvalidateRect(m_hwnd, nullptr, FALSE);
    if (!m_preedit.empty()) {
        // Leaving mid-composition commits what was composed, as it was
        // shown, the way other toolkits do; the input method is reset.
        std::string composed = std::move(m_preedit);
        m_preedit.clear();
        m_layout.show_preedit({}, 0);
        edit(m_model.selection_start(), m_model.selection_end(), composed, Source::typing);
    }
    m_preedit.clear();
    m_layout.show_preedit({}, 0);
    notify_parent(m_hwnd, EN_KILLFOCUS);
}

void EditView::on_button_down(LPARAM lp, bool extend)
{
    if (!take_focus())
        return;
    m_word_drag.reset();
    set_caret(m_layout.index_at(GET_X_LPARAM(lp) - margin), extend);
    SetCapture(m_hwnd);
    m_tracking = true;
}

void EditView::on_double_click(LPARAM lp)
{
    if (!take_focus())
        return;
    auto word = m_layout.segment_at(m_layout.char_at(GET_X_LPARAM(lp) - margin));
    set_selection(word.first, word.second);
    SetCapture(m_hwnd);
    m_tracking = true;
    m_word_drag = word;
}

// The selection follows the pointer; after a double click, by whole words.
void EditView::on_mouse_move(LPARAM lp)
{
    if (!m_tracking)
        return;
    size_t i = m_layout.index_at(GET_X_LPARAM(lp) - margin);
    if (!m_word_drag) {
        set_caret(i, true);
        return;
    }
    auto [start, end] = *m_word_drag;
    if (i < start)
        set_selection(end, m_layout.segment_at(i).first);
    else if (i > end)
        set_selection(start, m_layout.segment_at(prev_char(m_model.text(), i)).second);
    else
        set_selection(start, end);
}

void EditView::on_button_up()
{
    if (!m_tracking)
        return;
    m_tracking = false;
    m_word_drag.reset();
    ReleaseCapture();
    if (m_model.has_selection())
        set_selection_text(Selection::primary, m_model.selected_text());
}

// The middle button pastes PRIMARY where it is clicked.
void EditView::on_middle_click(LPARAM lp)
{
    if (!take_focus())
        return;
    set_caret(m_layout.index_at(GET_X_LPARAM(lp) - margin), false);
    paste(Selection::primary);
}

void EditView::on_right_button_down()
{
    take_focus(); // the menu that follows acts on this box
}

void EditView::on_capture_changed()
{
    m_tracking = false;
    m_word_drag.reset();
}

void EditView::on_composition(WPARAM wp, LPARAM lp)
{
    auto const* text = reinterpret_cast<std::string const*>(lp);
    std::string preedit = text ? sanitize_single_line(*text, EditModel::max_bytes) : std::string();
    size_t caret = char_start(preedit, std::min(static_cast<size_t>(wp), preedit.size()));
    if (preedit == m_preedit && caret == m_preedit_caret)
        return;
    m_preedit = std::move(preedit);
    m_preedit_caret = caret;
    InvalidateRect(m_hwnd, nullptr, FALSE);
    update_caret();
}

// ---- Drawing ----

void EditView::paint()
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
    if (m_layout.showing_preedit() || !m_model.text().empty())
        show_line(cr, m_layout.shown(), margin, top,
                  GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    if ((m_focused || m_menu_open) && m_model.has_selection())
        paint_selection(cr, r, top);
    EndPaint(m_hwnd, &ps);
}

// The selected runs again, in the highlight colours, clipped to their
// ranges: a selection across a change of direction is several ranges.
void EditView::paint_selection(cairo_t* cr, RECT const& client, int top)
{
    size_t a = m_model.selection_start(), b = m_model.selection_end();
    if (m_layout.showing_preedit() && m_model.caret() == a) { // the preedit sits before it
        a += m_preedit.size();
        b += m_preedit.size();
    }
    PangoLayout* layout = m_layout.shown();
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    int* ranges = nullptr;
    int n = 0;
    pango_layout_line_get_x_ranges(line, static_cast<int>(a), static_cast<int>(b), &ranges, &n);
    cairo_save(cr);
    for (int i = 0; i < n; ++i) {
        // Where the glyphs' device pixels meet, as the caret.
        double x0 = margin + static_cast<double>(ranges[2 * i]) / PANGO_SCALE;
        double x1 = margin + static_cast<double>(ranges[2 * i + 1]) / PANGO_SCALE;
        snapped_rectangle(cr, x0, top, x1 - x0, line_height(m_layout.scale()));
    }
    g_free(ranges);
    cairo_clip(cr);
    fill_rect(cr, client, GetSysColor(COLOR_HIGHLIGHT));
    show_line(cr, layout, margin, top, GetSysColor(COLOR_HIGHLIGHTTEXT));
    cairo_restore(cr);
}

} // namespace winsys
