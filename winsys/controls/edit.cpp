// The single-line edit box. Its text never scrolls: an insertion that would
// make the text wider than the formatting rectangle is cut to what fits, at a
// character boundary, and the parent hears EN_MAXTEXT. Every change of the
// text goes through EditBox::replace; the caret and the selection move over
// grapheme clusters as pango reports them, never into a UTF-8 sequence.
#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

#include "winsys/controls/controls.h"
#include "winsys/internal.h"
#include "winsys/text_sanitize.h"
#include "winsys/theme.h"

namespace winsys {

namespace {

// The formatting rectangle starts this far inside the client area.
constexpr int margin = 2;
// The classic default limit on the length of a single-line box.
constexpr size_t max_bytes = 32767;

class EditBox {
public:
    explicit EditBox(HWND hwnd) : m_hwnd(hwnd) { rebuild_layout(); }
    ~EditBox()
    {
        if (m_layout)
            g_object_unref(m_layout);
    }

    LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);

private:
    // All edits come through here; callers may pass any offsets.
    void replace(size_t from, size_t to, std::string_view text);
    void set_caret(size_t caret, bool extend);
    void rebuild_layout();
    int text_width(std::string const&) const;
    size_t fit(std::string const& before, std::string_view insert, std::string const& after) const;
    size_t snap(size_t index) const; // to the nearest grapheme boundary at or before index
    size_t move_visually(size_t index, int direction) const;
    size_t index_at(int x) const;
    int x_of(size_t index) const;
    int text_top() const;
    RECT formatting_rect() const;
    void update_caret();
    void paint();
    void on_key(WPARAM key);
    void on_char(char32_t);
    bool has_selection() const { return m_anchor != m_caret; }
    size_t selection_start() const { return std::min(m_anchor, m_caret); }
    size_t selection_end() const { return std::max(m_anchor, m_caret); }

    HWND m_hwnd;
    std::string m_text;
    size_t m_caret = 0;
    size_t m_anchor = 0;
    bool m_focused = false;
    bool m_tracking = false;
    PangoLayout* m_layout = nullptr;
};

void EditBox::rebuild_layout()
{
    if (m_layout)
        g_object_unref(m_layout);
    m_layout = make_layout(m_text);
    pango_layout_set_single_paragraph_mode(m_layout, TRUE);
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

// How many bytes of insert fit between before and after, cut at a
// character boundary of the result.
size_t EditBox::fit(std::string const& before, std::string_view insert,
                    std::string const& after) const
{
    RECT f = formatting_rect();
    int room = f.width();
    auto fits = [&](size_t n) {
        return text_width(before + std::string(insert.substr(0, n)) + after) <= room;
    };
    if (fits(insert.size()))
        return insert.size();
    // Binary search over code point boundaries, then back to a grapheme boundary.
    std::vector<size_t> bounds{0};
    for (size_t i = 0; i < insert.size();) {
        unsigned char c = static_cast<unsigned char>(insert[i]);
        i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        bounds.push_back(std::min(i, insert.size()));
    }
    size_t lo = 0, hi = bounds.size() - 1; // bounds[lo] fits, bounds[hi] does not
    if (!fits(0))
        return 0;
    while (hi - lo > 1) {
        size_t mid = (lo + hi) / 2;
        if (fits(bounds[mid]))
            lo = mid;
        else
            hi = mid;
    }
    // Step back until the cut is a cursor position of the combined text.
    std::string combined = before + std::string(insert.substr(0, bounds[lo])) + after;
    PangoLayout* layout = make_layout(combined);
    int n_attrs = 0;
    const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout, &n_attrs);
    while (lo > 0) {
        long offset = g_utf8_pointer_to_offset(combined.c_str(),
                                               combined.c_str() + before.size() + bounds[lo]);
        if (offset < n_attrs && attrs[offset].is_cursor_position)
            break;
        --lo;
    }
    g_object_unref(layout);
    return bounds[lo];
}

size_t EditBox::snap(size_t index) const
{
    index = std::min(index, m_text.size());
    while (index > 0 && index < m_text.size() &&
           (static_cast<unsigned char>(m_text[index]) & 0xC0) == 0x80)
        --index;
    int n_attrs = 0;
    const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(m_layout, &n_attrs);
    long offset = g_utf8_pointer_to_offset(m_text.c_str(), m_text.c_str() + index);
    while (offset > 0 && offset < n_attrs && !attrs[offset].is_cursor_position) {
        --offset;
    }
    return static_cast<size_t>(g_utf8_offset_to_pointer(m_text.c_str(), offset) - m_text.c_str());
}

size_t EditBox::move_visually(size_t index, int direction) const
{
    int new_index = 0, trailing = 0;
    pango_layout_move_cursor_visually(m_layout, TRUE, static_cast<int>(index), 0, direction,
                                      &new_index, &trailing);
    if (new_index < 0)
        return 0;
    if (new_index >= static_cast<int>(m_text.size()))
        return m_text.size();
    const char* p = m_text.c_str() + new_index;
    while (trailing-- > 0)
        p = g_utf8_next_char(p);
    return snap(static_cast<size_t>(p - m_text.c_str()));
}

size_t EditBox::index_at(int x) const
{
    int index = 0, trailing = 0;
    pango_layout_xy_to_index(m_layout, (x - margin) * PANGO_SCALE, 0, &index, &trailing);
    const char* p = m_text.c_str() + std::clamp(index, 0, static_cast<int>(m_text.size()));
    while (trailing-- > 0 && *p)
        p = g_utf8_next_char(p);
    return snap(static_cast<size_t>(p - m_text.c_str()));
}

int EditBox::x_of(size_t index) const
{
    PangoRectangle strong;
    pango_layout_get_cursor_pos(m_layout, static_cast<int>(index), &strong, nullptr);
    return margin + PANGO_PIXELS(strong.x);
}

void EditBox::update_caret()
{
    if (m_focused)
        SetCaretPos(std::min(x_of(m_caret), formatting_rect().right), text_top());
}

void EditBox::set_caret(size_t caret, bool extend)
{
    caret = snap(caret);
    if (caret == m_caret && (extend || m_anchor == m_caret))
        return;
    bool selection_changes = has_selection() || extend;
    m_caret = caret;
    if (!extend)
        m_anchor = caret;
    if (selection_changes)
        InvalidateRect(m_hwnd, nullptr, FALSE);
    update_caret();
}

void EditBox::replace(size_t from, size_t to, std::string_view raw)
{
    from = snap(std::min(from, m_text.size()));
    to = std::min(to, m_text.size());
    if (to < from)
        std::swap(from, to);
    // The end moves forward to the next boundary, so no cluster is split.
    while (to < m_text.size() && snap(to) != to)
        to = static_cast<size_t>(g_utf8_next_char(m_text.c_str() + to) - m_text.c_str());
    std::string insert = sanitize_single_line(raw, max_bytes);
    std::string before = m_text.substr(0, from);
    std::string after = m_text.substr(to);
    size_t room = max_bytes - std::min(max_bytes, before.size() + after.size());
    bool cut = insert.size() > room;
    if (cut) {
        size_t n = room;
        while (n > 0 && (static_cast<unsigned char>(insert[n]) & 0xC0) == 0x80)
            --n;
        insert.resize(n);
    }
    size_t n = fit(before, insert, after);
    if (n < insert.size()) {
        insert.resize(n);
        cut = true;
    }
    std::string text = before + insert + after;
    bool changed = text != m_text;
    if (changed) {
        m_text = std::move(text);
        rebuild_layout();
        InvalidateRect(m_hwnd, nullptr, FALSE);
    }
    m_caret = m_anchor = from + insert.size();
    update_caret();
    if (changed)
        notify_parent(m_hwnd, EN_CHANGE);
    if (cut && IsWindow(m_hwnd))
        notify_parent(m_hwnd, EN_MAXTEXT);
}

void EditBox::on_key(WPARAM key)
{
    bool shift = GetKeyState(VK_SHIFT) & KEY_DOWN_BIT;
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT: {
        int direction = key == VK_LEFT ? -1 : 1;
        if (has_selection() && !shift) {
            // Collapse to the side the arrow points to, visually.
            size_t a = selection_start(), b = selection_end();
            bool a_left = x_of(a) <= x_of(b);
            set_caret((direction < 0) == a_left ? a : b, false);
        } else {
            set_caret(move_visually(m_caret, direction), shift);
        }
        break;
    }
    case VK_HOME:
        set_caret(0, shift);
        break;
    case VK_END:
        set_caret(m_text.size(), shift);
        break;
    case VK_BACK:
        if (has_selection())
            replace(selection_start(), selection_end(), {});
        else if (m_caret > 0) {
            // Back over one character: the previous grapheme boundary.
            size_t prev = snap(m_caret - 1);
            replace(prev, m_caret, {});
        }
        break;
    case VK_DELETE:
        if (has_selection())
            replace(selection_start(), selection_end(), {});
        else if (m_caret < m_text.size()) {
            const char* p = g_utf8_next_char(m_text.c_str() + m_caret);
            size_t next = static_cast<size_t>(p - m_text.c_str());
            // Move on to the end of the cluster.
            while (next < m_text.size() && snap(next) != next)
                next =
                    static_cast<size_t>(g_utf8_next_char(m_text.c_str() + next) - m_text.c_str());
            replace(m_caret, next, {});
        }
        break;
    }
}

void EditBox::on_char(char32_t cp)
{
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0) || cp > 0x10FFFF)
        return; // control characters are keys, not text
    char buf[7] = {};
    int n = g_unichar_to_utf8(static_cast<gunichar>(cp), buf);
    replace(selection_start(), selection_end(), std::string_view(buf, static_cast<size_t>(n)));
}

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
    RECT f = formatting_rect();
    int top = text_top();
    bool enabled = IsWindowEnabled(m_hwnd);
    show_layout(cr, m_layout, margin, top,
                GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    if (m_focused && has_selection()) {
        // The selected runs again, in the highlight colours, clipped to their ranges.
        PangoLayoutLine* line = pango_layout_get_line_readonly(m_layout, 0);
        int* ranges = nullptr;
        int n = 0;
        pango_layout_line_get_x_ranges(line, static_cast<int>(selection_start()),
                                       static_cast<int>(selection_end()), &ranges, &n);
        cairo_save(cr);
        for (int i = 0; i < n; ++i) {
            int x0 = margin + PANGO_PIXELS(ranges[2 * i]);
            int x1 = margin + PANGO_PIXELS(ranges[2 * i + 1]);
            cairo_rectangle(cr, x0, top, x1 - x0, line_height());
        }
        g_free(ranges);
        cairo_clip(cr);
        fill_rect(cr, r, GetSysColor(COLOR_HIGHLIGHT));
        show_layout(cr, m_layout, margin, top, GetSysColor(COLOR_HIGHLIGHTTEXT));
        cairo_restore(cr);
    }
    (void)f;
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
        size_t n = std::min(m_text.size(), static_cast<size_t>(wp - 1));
        while (n > 0 && n < m_text.size() && (static_cast<unsigned char>(m_text[n]) & 0xC0) == 0x80)
            --n;
        std::copy_n(m_text.data(), n, reinterpret_cast<char*>(lp));
        reinterpret_cast<char*>(lp)[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(m_text.size());
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lp);
        replace(0, m_text.size(), text ? text : "");
        set_caret(0, false);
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
        DestroyCaret();
        if (has_selection())
            InvalidateRect(m_hwnd, nullptr, FALSE);
        notify_parent(m_hwnd, EN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        bool shift = wp & MK_SHIFT;
        if (GetFocus() != m_hwnd)
            SetFocus(m_hwnd);
        if (GetFocus() != m_hwnd)
            return 0;
        set_caret(index_at(GET_X_LPARAM(lp)), shift);
        SetCapture(m_hwnd);
        m_tracking = true;
        return 0;
    }
    case WM_MOUSEMOVE:
        if (m_tracking)
            set_caret(index_at(GET_X_LPARAM(lp)), true);
        return 0;
    case WM_LBUTTONUP:
        if (m_tracking) {
            m_tracking = false;
            ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        m_tracking = false;
        return 0;
    case WM_KEYDOWN:
        on_key(wp);
        return 0;
    case WM_CHAR:
        on_char(static_cast<char32_t>(wp));
        return 0;
    case WM_SIZE:
        update_caret();
        return 0;
    case EM_GETSEL:
        if (wp)
            *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(selection_start());
        if (lp)
            *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(selection_end());
        return MAKELPARAM(static_cast<WORD>(selection_start()), static_cast<WORD>(selection_end()));
    case EM_SETSEL: {
        auto start = static_cast<long>(static_cast<std::intptr_t>(wp));
        auto end = static_cast<long>(lp);
        size_t len = m_text.size();
        size_t a = start < 0 ? len : std::min(static_cast<size_t>(start), len);
        size_t b = end < 0 ? len : std::min(static_cast<size_t>(end), len);
        m_anchor = snap(a);
        set_caret(b, true);
        InvalidateRect(m_hwnd, nullptr, FALSE);
        return 0;
    }
    case EM_REPLACESEL: {
        const char* text = reinterpret_cast<const char*>(lp);
        replace(selection_start(), selection_end(), text ? text : "");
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
