// System colours and metrics, the system font, and the classic 3D edges.
// The font, its rendering and the palette are the desktop's (desktop_look.h);
// where it says nothing, "Sans 9" as fontconfig resolves it with fixed
// hinting and antialiasing, so pixels are repeatable.
#include "winsys/theme.h"

#include <initializer_list>

#include <pango/pangocairo.h>

#include "winsys/desktop_look.h"
#include "winsys/font_rendering.h"
#include "winsys/internal.h"
#include "winsys/palette.h"

namespace winsys {

namespace {

// The palette of the desktop's colour scheme, chosen when first drawn from.
COLORREF const* g_colours = nullptr;

COLORREF const* colours_now()
{
    if (!g_colours)
        g_colours = palette(desktop_look().colours);
    return g_colours;
}

// The font and the context are owned here. Null means not built yet; both are made on first use
// and freed in release_theme().
PangoFontDescription* g_font = nullptr;
PangoContext* g_context = nullptr;
// Zero means not measured yet, and then g_line_baseline is stale too: line_height() fills both
// together.
int g_line_height = 0;
int g_line_baseline = 0; // of a line of the system font, from its top, in pango units

void set_text_look(PangoContext*);

} // namespace

void set_source_colour(cairo_t* cr, COLORREF c)
{
    // Red sits in the low byte and blue in the third: 0x0000ff gives (1, 0, 0), pure red.
    cairo_set_source_rgb(cr, (c & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0,
                         ((c >> 16) & 0xff) / 255.0);
}

void fill_rect(cairo_t* cr, RECT const& r, COLORREF c)
{
    if (r.empty())
        return;
    set_source_colour(cr, c);
    cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
    cairo_fill(cr);
}

namespace {

// One path, one fill: on an X server each fill is a request of its own.
void fill_rects(cairo_t* cr, std::initializer_list<RECT> rects, COLORREF c)
{
    set_source_colour(cr, c);
    for (RECT const& r : rects)
        if (!r.empty())
            cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
    cairo_fill(cr);
}

// Top-left and bottom-right lines of one pixel.
void bevel(cairo_t* cr, RECT const& r, COLORREF top_left, COLORREF bottom_right)
{
    // The top and left lines stop one pixel short, so the top-right and bottom-left corners belong
    // to the second colour. In a 10 by 10 box at 0, the top line covers x 0 to 8 and the right
    // line takes x 9.
    fill_rects(cr,
               {{r.left, r.top, r.right - 1, r.top + 1}, {r.left, r.top, r.left + 1, r.bottom - 1}},
               top_left);
    fill_rects(cr,
               {{r.left, r.bottom - 1, r.right, r.bottom}, {r.right - 1, r.top, r.right, r.bottom}},
               bottom_right);
}

} // namespace

void frame_rect(cairo_t* cr, RECT const& r, COLORREF c)
{
    if (r.empty())
        return;
    fill_rects(cr,
               {{r.left, r.top, r.right, r.top + 1},
                {r.left, r.bottom - 1, r.right, r.bottom},
                {r.left, r.top, r.left + 1, r.bottom},
                {r.right - 1, r.top, r.right, r.bottom}},
               c);
}

void draw_edge(cairo_t* cr, RECT const& r, Edge edge)
{
    RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    COLORREF const* colours = colours_now();
    // Raised and sunken swap light and dark between the corners; pushed is two flat frames. Each
    // is two pixels deep, one ring on r and one on inner.
    switch (edge) {
    case Edge::raised:
        bevel(cr, r, colours[COLOR_BTNHIGHLIGHT], colours[COLOR_3DDKSHADOW]);
        bevel(cr, inner, colours[COLOR_3DLIGHT], colours[COLOR_BTNSHADOW]);
        break;
    case Edge::sunken:
        bevel(cr, r, colours[COLOR_BTNSHADOW], colours[COLOR_BTNHIGHLIGHT]);
        bevel(cr, inner, colours[COLOR_3DDKSHADOW], colours[COLOR_3DLIGHT]);
        break;
    case Edge::pushed:
        frame_rect(cr, r, colours[COLOR_3DDKSHADOW]);
        frame_rect(cr, inner, colours[COLOR_BTNSHADOW]);
        break;
    }
}

void draw_focus_rect(cairo_t* cr, RECT const& r)
{
    if (r.empty())
        return;
    // Every other pixel, as the classic focus rectangle has it.
    set_source_colour(cr, colours_now()[COLOR_WINDOWTEXT]);
    // Opposite sides start from the same end, so with an even width the corner pixels touch: at
    // width 6 the top row ends at x 4 and the right column starts at x 5.
    for (int x = r.left; x < r.right; x += 2) {
        cairo_rectangle(cr, x, r.top, 1, 1);
        cairo_rectangle(cr, x, r.bottom - 1, 1, 1);
    }
    for (int y = r.top; y < r.bottom; y += 2) {
        cairo_rectangle(cr, r.left, y, 1, 1);
        cairo_rectangle(cr, r.right - 1, y, 1, 1);
    }
    cairo_fill(cr);
}

PangoFontDescription const* system_font()
{
    // The pointer handed out lasts only until theme_follows_desktop() with text set, or
    // release_theme(), frees the font.
    if (!g_font)
        g_font = desktop_font(desktop_look().font);
    return g_font;
}

PangoContext* text_context()
{
    if (!g_context) {
        // The default font map belongs to pango and is not unreferenced here.
        PangoFontMap* map = pango_cairo_font_map_get_default();
        g_context = pango_font_map_create_context(map);
        // At 96 dots per inch a 9 point font is 12 pixels high (9 * 96 / 72).
        pango_cairo_context_set_resolution(g_context, 96.0);
        set_text_look(g_context);
    }
    return g_context;
}

namespace {

void set_text_look(PangoContext* context)
{
    cairo_font_options_t* options = cairo_font_options_create();
    set_font_rendering(options, desktop_look().rendering);
    // Pango copies both the options and the font description, so each can be freed while the
    // context lives on.
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_font_description(context, system_font());
}

} // namespace

void theme_follows_desktop(bool text, bool colours)
{
    if (colours)
        g_colours = nullptr;
    if (!text)
        return;
    if (g_font)
        pango_font_description_free(g_font);
    // This must be null before set_text_look() runs, since that calls system_font(), which would
    // otherwise hand out the freed font.
    g_font = nullptr;
    g_line_height = 0;
    if (g_context)
        set_text_look(g_context);
}

PangoLayout* make_layout(std::string_view utf8)
{
    PangoLayout* layout = pango_layout_new(text_context());
    // The length is passed because a string_view need not end in NUL. The caller owns the layout
    // and drops it with g_object_unref().
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    return layout;
}

void show_layout(cairo_t* cr, PangoLayout* layout, double x, double y, COLORREF c)
{
    set_source_colour(cr, c);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
}

int line_height()
{
    if (!g_line_height) {
        PangoLayout* layout = make_layout("Xg");
        int w = 0;
        pango_layout_get_pixel_size(layout, &w, &g_line_height);
        g_line_baseline = pango_layout_get_baseline(layout);
        g_object_unref(layout);
    }
    return g_line_height;
}

void show_line(cairo_t* cr, PangoLayout* layout, double x, double line_top, COLORREF c)
{
    // Called for its side effect: g_line_baseline is valid only after it. A layout whose own
    // baseline lies lower, say at 14 pixels against 12, is drawn 2 pixels higher, so text in a
    // fallback font keeps the common baseline.
    line_height();
    double shift = static_cast<double>(g_line_baseline - pango_layout_get_baseline(layout));
    show_layout(cr, layout, x, line_top + shift / PANGO_SCALE, c);
}

void release_theme()
{
    if (g_context)
        g_object_unref(g_context);
    if (g_font)
        pango_font_description_free(g_font);
    g_context = nullptr;
    g_font = nullptr;
    g_line_height = 0;
    g_colours = nullptr;
    forget_desktop_look();
}

} // namespace winsys

using namespace winsys;

COLORREF GetSysColor(int index)
{
    return index >= 0 && index < COLOR_COUNT ? colours_now()[index] : 0;
}

// A system brush is its colour index plus one, as in window class backgrounds.
HBRUSH GetSysColorBrush(int index)
{
    // The added one keeps index 0 apart from a null brush.
    return reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(index + 1));
}

int FillRect(cairo_t* cr, const RECT* r, HBRUSH brush)
{
    // A null brush becomes -1 here and is refused. An empty rectangle still returns 1, though
    // nothing is painted.
    auto index = static_cast<int>(reinterpret_cast<std::uintptr_t>(brush)) - 1;
    if (!cr || !r || index < 0 || index >= COLOR_COUNT)
        return 0;
    fill_rect(cr, *r, colours_now()[index]);
    return 1;
}

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    }
    return 0;
}

HCURSOR LoadCursor(HINSTANCE, HCURSOR id)
{
    // The id itself serves as the handle, so nothing is loaded or owned.
    return id;
}
HICON LoadIcon(HINSTANCE, HICON id)
{
    return id;
}
