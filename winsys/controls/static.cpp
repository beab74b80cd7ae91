// The label. Its text is drawn literally (no mnemonic characters), left
// aligned, word-wrapped at its width and clipped to its box. It never takes
// the focus, and clicks go through it to its parent.
#include <pango/pangocairo.h>

#include <strings.h>

#include <algorithm>

#include "winsys/controls/controls.h"
#include "winsys/core/internal.h"
#include "winsys/look/theme.h"

namespace winsys {

// Text sits this far from the left edge, as in the edit box, so that the
// same text looks the same in both.
constexpr int text_margin = 2;

namespace {

// The label's text laid out as it is drawn, and the top of its first line.
PangoLayout* label_layout(HWND hwnd, std::string const& text, RECT const& r, int& y)
{
    double scale = scale_of(hwnd);
    PangoLayout* layout = make_layout(text, scale);
    pango_layout_set_width(layout, std::max(1, r.width() - 2 * text_margin) * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    int tw = 0, th = 0;
    pango_layout_get_pixel_size(layout, &tw, &th);
    // One line sits where the edit box puts its line; more start at the top.
    y = std::max(0, (r.height() - line_height(scale)) / 2);
    if (th > line_height(scale))
        y = std::max(0, std::min(y, r.height() - th));
    return layout;
}

} // namespace

bool static_character_box(HWND hwnd, size_t index, RECT& client)
{
    Window* w = find(hwnd);
    char cls[16] = {};
    if (!w || !GetClassName(hwnd, cls, sizeof cls) || strcasecmp(cls, "STATIC") != 0)
        return false;
    RECT r;
    GetClientRect(hwnd, &r);
    int y = 0;
    PangoLayout* layout = label_layout(hwnd, w->text, r, y);
    PangoRectangle pos;
    pango_layout_index_to_pos(layout, static_cast<int>(std::min(index, w->text.size())), &pos);
    g_object_unref(layout);
    int x0 = text_margin + PANGO_PIXELS_FLOOR(std::min(pos.x, pos.x + pos.width));
    int x1 = text_margin + PANGO_PIXELS_CEIL(std::max(pos.x, pos.x + pos.width));
    int y0 = y + PANGO_PIXELS_FLOOR(pos.y);
    client = {x0, y0, std::max(x0, x1), y0 + PANGO_PIXELS_CEIL(pos.height)};
    return true;
}

LRESULT static_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        cairo_t* cr = BeginPaint(hwnd, &ps);
        if (!cr)
            return 0;
        RECT r;
        GetClientRect(hwnd, &r);
        // The parent chooses the background, as with every classic control.
        auto brush = reinterpret_cast<HBRUSH>(SendMessage(GetParent(hwnd), WM_CTLCOLORSTATIC,
                                                          reinterpret_cast<WPARAM>(cr),
                                                          reinterpret_cast<LPARAM>(hwnd)));
        if (!brush)
            brush = GetSysColorBrush(COLOR_BTNFACE);
        FillRect(cr, &r, brush);
        Window* w = find(hwnd);
        if (w && !w->text.empty()) {
            int y = 0;
            PangoLayout* layout = label_layout(hwnd, w->text, r, y);
            COLORREF colour =
                IsWindowEnabled(hwnd) ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
            show_layout(cr, layout, text_margin, y, colour);
            g_object_unref(layout);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

} // namespace winsys
