// System colours and metrics, the system font, and the classic 3D edges.
// The font, its rendering and the palette are the desktop's (desktop_look.h);
// where it says nothing, "Sans 9" as fontconfig resolves it with fixed
// hinting and antialiasing, so pixels are repeatable. Edges are drawn in
// whole device pixels, between the nearest to their logical edges.
#include "winsys/look/theme.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include <pango/pangocairo.h>

#include "winsys/core/internal.h"
#include "winsys/look/desktop_look.h"
#include "winsys/look/font_rendering.h"
#include "winsys/look/palette.h"

namespace winsys {

void LookState::clear()
{
    for (TextContext& c : contexts)
        g_object_unref(c.context);
    contexts.clear();
    if (font)
        pango_font_description_free(font);
    font = nullptr;
    colours = nullptr;
    settings.reset();
}

LookState& look_state()
{
    // Measuring and drawing without a display (a test's) get the defaults.
    static LookState without_display;
    return has_state() ? state().look : without_display;
}

namespace {

COLORREF const* colours_now()
{
    LookState& look = look_state();
    if (!look.colours)
        look.colours = palette(desktop_look().colours);
    return look.colours;
}

// The desktop's font and rendering on a context.
void set_text_look(PangoContext*);

TextContext& text_context_for(double scale)
{
    std::vector<TextContext>& contexts = look_state().contexts;
    for (TextContext& c : contexts)
        if (c.scale == scale)
            return c;
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(map);
    pango_cairo_context_set_resolution(context, 96.0);
    set_text_look(context);
    // The scale as the context's matrix: pango hints the glyphs and rounds
    // their positions in device pixels, and still answers in logical ones.
    if (scale != 1.0) {
        PangoMatrix matrix = PANGO_MATRIX_INIT;
        pango_matrix_scale(&matrix, scale, scale);
        pango_context_set_matrix(context, &matrix);
    }
    contexts.push_back({scale, context});
    return contexts.back();
}

TextContext& line_metrics(double scale)
{
    TextContext& c = text_context_for(scale);
    if (!c.line_height) {
        PangoLayout* layout = make_layout("Xg", scale);
        int w = 0;
        pango_layout_get_pixel_size(layout, &w, &c.line_height);
        c.line_baseline = pango_layout_get_baseline(layout);
        g_object_unref(layout);
    }
    return c;
}

// The device pixel grid of a context's target.
struct Grid {
    double sx = 1.0, sy = 1.0;
    explicit Grid(cairo_t* cr) { cairo_surface_get_device_scale(cairo_get_target(cr), &sx, &sy); }
};

// A box in device pixels, whole numbers.
struct DeviceBox {
    double left, top, right, bottom;
};

DeviceBox device_box(cairo_t* cr, Grid const& g, double x0, double y0, double x1, double y1)
{
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    return {std::round(std::min(x0, x1) * g.sx), std::round(std::min(y0, y1) * g.sy),
            std::round(std::max(x0, x1) * g.sx), std::round(std::max(y0, y1) * g.sy)};
}

void add_device_rect(cairo_t* cr, Grid const& g, DeviceBox b)
{
    if (b.right <= b.left || b.bottom <= b.top)
        return;
    double x0 = b.left / g.sx, y0 = b.top / g.sy, x1 = b.right / g.sx, y1 = b.bottom / g.sy;
    cairo_device_to_user(cr, &x0, &y0);
    cairo_device_to_user(cr, &x1, &y1);
    cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
}

DeviceBox device_box(cairo_t* cr, Grid const& g, RECT const& r)
{
    return device_box(cr, g, r.left, r.top, r.right, r.bottom);
}

int line_width(Grid const& g)
{
    return std::max(1, static_cast<int>(std::lround(g.sx)));
}

} // namespace

void set_source_colour(cairo_t* cr, COLORREF c)
{
    cairo_set_source_rgb(cr, (c & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0,
                         ((c >> 16) & 0xff) / 255.0);
}

void snapped_rectangle(cairo_t* cr, double x, double y, double width, double height)
{
    Grid g(cr);
    add_device_rect(cr, g, device_box(cr, g, x, y, x + width, y + height));
}

double snapped_x(cairo_t* cr, double x)
{
    Grid g(cr);
    double y = 0;
    DeviceBox at = device_box(cr, g, x, y, x, y);
    double ux = at.left / g.sx, uy = at.top / g.sy;
    cairo_device_to_user(cr, &ux, &uy);
    return ux;
}

void fill_rect(cairo_t* cr, RECT const& r, COLORREF c)
{
    if (r.empty())
        return;
    set_source_colour(cr, c);
    snapped_rectangle(cr, r.left, r.top, r.width(), r.height());
    cairo_fill(cr);
}

int line_width(cairo_t* cr)
{
    return line_width(Grid(cr));
}

namespace {

// One path, one fill: on an X server each fill is a request of its own.
void fill_boxes(cairo_t* cr, Grid const& g, std::initializer_list<DeviceBox> boxes, COLORREF c)
{
    set_source_colour(cr, c);
    for (DeviceBox const& b : boxes)
        add_device_rect(cr, g, b);
    cairo_fill(cr);
}

// A line of one logical pixel runs between the device pixels nearest its
// two edges: the rings below are the difference of a rectangle and the one
// a logical pixel inside it, both snapped. So a border and the client area
// inside it meet without a gap or an overlap, whatever the scale; at 1.5 a
// line is one or two device pixels wide, by where it falls.
DeviceBox inside(cairo_t* cr, Grid const& g, RECT const& r, int by)
{
    return device_box(cr, g, {r.left + by, r.top + by, r.right - by, r.bottom - by});
}

// Top-left and bottom-right lines between outer o and inner i.
void bevel(cairo_t* cr, Grid const& g, DeviceBox o, DeviceBox i, COLORREF top_left,
           COLORREF bottom_right)
{
    fill_boxes(cr, g, {{o.left, o.top, i.right, i.top}, {o.left, o.top, i.left, i.bottom}},
               top_left);
    fill_boxes(cr, g, {{o.left, i.bottom, o.right, o.bottom}, {i.right, o.top, o.right, o.bottom}},
               bottom_right);
}

void frame_box(cairo_t* cr, Grid const& g, DeviceBox o, DeviceBox i, COLORREF c)
{
    fill_boxes(cr, g,
               {{o.left, o.top, o.right, i.top},
                {o.left, i.bottom, o.right, o.bottom},
                {o.left, o.top, i.left, o.bottom},
                {i.right, o.top, o.right, o.bottom}},
               c);
}

} // namespace

void frame_rect(cairo_t* cr, RECT const& r, COLORREF c)
{
    if (r.empty())
        return;
    Grid g(cr);
    frame_box(cr, g, inside(cr, g, r, 0), inside(cr, g, r, 1), c);
}

void fill_line(cairo_t* cr, RECT const& r, int width, COLORREF c)
{
    if (r.empty())
        return;
    Grid g(cr);
    DeviceBox b = device_box(cr, g, r);
    b.right = b.left + width * line_width(g);
    fill_boxes(cr, g, {b}, c);
}

void draw_edge(cairo_t* cr, RECT const& r, Edge edge)
{
    Grid g(cr);
    DeviceBox outer = inside(cr, g, r, 0);
    DeviceBox middle = inside(cr, g, r, 1);
    DeviceBox inner = inside(cr, g, r, 2);
    COLORREF const* colours = colours_now();
    switch (edge) {
    case Edge::raised:
        bevel(cr, g, outer, middle, colours[COLOR_BTNHIGHLIGHT], colours[COLOR_3DDKSHADOW]);
        bevel(cr, g, middle, inner, colours[COLOR_3DLIGHT], colours[COLOR_BTNSHADOW]);
        break;
    case Edge::sunken:
        bevel(cr, g, outer, middle, colours[COLOR_BTNSHADOW], colours[COLOR_BTNHIGHLIGHT]);
        bevel(cr, g, middle, inner, colours[COLOR_3DDKSHADOW], colours[COLOR_3DLIGHT]);
        break;
    case Edge::pushed:
        frame_box(cr, g, outer, middle, colours[COLOR_3DDKSHADOW]);
        frame_box(cr, g, middle, inner, colours[COLOR_BTNSHADOW]);
        break;
    }
}

void draw_focus_rect(cairo_t* cr, RECT const& r)
{
    if (r.empty())
        return;
    // Every other dot, as the classic focus rectangle has it; a dot is a
    // line's width square.
    Grid g(cr);
    DeviceBox b = device_box(cr, g, r);
    double t = line_width(g);
    set_source_colour(cr, colours_now()[COLOR_WINDOWTEXT]);
    auto dot = [&](double x, double y) {
        add_device_rect(cr, g, {x, y, std::min(x + t, b.right), std::min(y + t, b.bottom)});
    };
    for (double x = b.left; x < b.right; x += 2 * t) {
        dot(x, b.top);
        dot(x, b.bottom - t);
    }
    for (double y = b.top; y < b.bottom; y += 2 * t) {
        dot(b.left, y);
        dot(b.right - t, y);
    }
    cairo_fill(cr);
}

PangoFontDescription const* system_font()
{
    LookState& look = look_state();
    if (!look.font)
        look.font = desktop_font(desktop_look().font);
    return look.font;
}

PangoContext* text_context(double scale)
{
    return text_context_for(scale).context;
}

namespace {

void set_text_look(PangoContext* context)
{
    cairo_font_options_t* options = cairo_font_options_create();
    set_font_rendering(options, desktop_look().rendering);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_font_description(context, system_font());
}

} // namespace

void theme_follows_desktop(bool text, bool colours)
{
    LookState& look = look_state();
    if (colours)
        look.colours = nullptr;
    if (!text)
        return;
    if (look.font)
        pango_font_description_free(look.font);
    look.font = nullptr;
    for (TextContext& c : look.contexts) {
        set_text_look(c.context);
        c.line_height = 0;
    }
}

PangoLayout* make_layout(std::string_view utf8, double scale)
{
    PangoLayout* layout = pango_layout_new(text_context(scale));
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    return layout;
}

double layout_scale(PangoLayout* layout)
{
    PangoMatrix const* m = pango_context_get_matrix(pango_layout_get_context(layout));
    return m ? m->xx : 1.0;
}

void show_layout(cairo_t* cr, PangoLayout* layout, double x, double y, COLORREF c)
{
    Grid g(cr);
    DeviceBox at = device_box(cr, g, x, y, x, y);
    double ux = at.left / g.sx, uy = at.top / g.sy;
    cairo_device_to_user(cr, &ux, &uy);
    set_source_colour(cr, c);
    cairo_move_to(cr, ux, uy);
    pango_cairo_show_layout(cr, layout);
}

int line_height(double scale)
{
    return line_metrics(scale).line_height;
}

void show_line(cairo_t* cr, PangoLayout* layout, double x, double line_top, COLORREF c)
{
    TextContext const& m = line_metrics(layout_scale(layout));
    double shift = static_cast<double>(m.line_baseline - pango_layout_get_baseline(layout));
    show_layout(cr, layout, x, line_top + shift / PANGO_SCALE, c);
}

void release_theme()
{
    look_state().clear();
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
    return reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(index + 1));
}

int FillRect(cairo_t* cr, const RECT* r, HBRUSH brush)
{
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
    return id;
}
HICON LoadIcon(HINSTANCE, HICON id)
{
    return id;
}
