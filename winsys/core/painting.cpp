// Painting. Each top-level keeps one invalid region in surface coordinates;
// when the queue is empty the window system paints it in one pass into the
// display's back buffer: each window's frame, then its background and
// WM_PAINT, children over their parent in creation order, every window
// clipped to what its ancestors show. Then the caret, then one present.
#include <algorithm>

#include "winsys/core/internal.h"
#include "winsys/look/theme.h"

namespace winsys {

namespace {

// Adds all the region's rectangles to one path and clips once, so the clip is their union. Cairo
// intersects a new clip with the one in force and only a restore widens it again, hence the save
// and restore around each call here. An empty region leaves an empty path, which clips everything
// away.
void clip_to_region(cairo_t* cr, cairo_region_t* region)
{
    int n = cairo_region_num_rectangles(region);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        // On the same device pixels as the fills inside, so that a pixel
        // the clip cuts in two is not blended with what was there.
        snapped_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    cairo_clip(cr);
}

// The caller owns the result and must destroy it. An inverted rectangle gives an empty region:
// left 10 and right 5 make a width of 0, not -5.
cairo_region_t* region_of(RECT const& r)
{
    cairo_rectangle_int_t c{r.left, r.top, std::max(0, r.width()), std::max(0, r.height())};
    return cairo_region_create_rectangle(&c);
}

// Paints w and then, by recursion, its children, each limited to the part of dirty that its parent
// shows. Window procedures run in between and may destroy windows, so w is looked up again by
// handle after each stage that delivers a message.
void paint_window(Window* w, cairo_t* cr, cairo_region_t* dirty)
{
    if (!(w->style & WS_VISIBLE))
        return;
    HWND hwnd = w->handle;
    cairo_region_t* here = region_of(visible_rect_on_surface(w));
    cairo_region_intersect(here, dirty);
    if (cairo_region_is_empty(here)) {
        cairo_region_destroy(here);
        return;
    }
    RECT outer = window_rect_on_surface(w);
    RECT client = client_rect_on_surface(w);
    RECT insets = non_client_insets(w);
    if (insets.left || insets.top) {
        cairo_save(cr);
        clip_to_region(cr, here);
        cairo_translate(cr, outer.left, outer.top);
        deliver(w, WM_NCPAINT, reinterpret_cast<WPARAM>(cr), 0);
        cairo_restore(cr);
    }
    if (!(w = find(hwnd))) {
        cairo_region_destroy(here);
        return;
    }
    cairo_region_t* inside = region_of(client);
    cairo_region_intersect(inside, here);
    if (!cairo_region_is_empty(inside)) {
        cairo_rectangle_int_t e;
        cairo_region_get_extents(inside, &e);
        State& s = state();
        // A procedure may call UpdateWindow while it paints, which runs another pass inside this
        // one. Saving and restoring the paint state lets the outer BeginPaint and EndPaint pair
        // still match afterwards.
        PaintState saved = s.paint;
        s.paint = {};
        s.paint.hwnd = hwnd;
        s.paint.cr = cr;
        // From surface to client coordinates: with client.left at 30, extents starting at x 50 and
        // 20 wide become left 20, right 40.
        s.paint.paint_rect = {e.x - client.left, e.y - client.top, e.x + e.width - client.left,
                              e.y + e.height - client.top};
        cairo_save(cr);
        clip_to_region(cr, inside);
        cairo_translate(cr, client.left, client.top);
        deliver(w, WM_PAINT, 0, 0);
        cairo_restore(cr);
        s.paint = saved;
    }
    cairo_region_destroy(inside);
    if ((w = find(hwnd))) {
        // A copy, since painting a child may change the list; handles that died meanwhile are
        // skipped by find.
        std::vector<HWND> children = w->children;
        for (HWND c : children)
            if (Window* cw = find(c))
                paint_window(cw, cr, here);
    }
    cairo_region_destroy(here);
}

} // namespace

void invalidate_surface_rect(Window* top, RECT const& r)
{
    if (!top || !top->invalid || r.empty())
        return;
    cairo_rectangle_int_t c{r.left, r.top, r.width(), r.height()};
    cairo_region_union_rectangle(top->invalid, &c);
}

// A hidden or minimised top-level keeps its invalid region untouched, so what gathered there is
// painted once it shows again.
static bool can_paint(Window* top)
{
    return (top->style & WS_VISIBLE) && top->state != WindowState::minimized &&
           !cairo_region_is_empty(top->invalid);
}

bool paint_pending()
{
    State& s = state();
    if (s.display_gone)
        return false;
    for (auto& [id, hwnd] : s.top_levels)
        if (Window* top = find(hwnd); top && can_paint(top))
            return true;
    return false;
}

void paint_top_level(Window* top)
{
    State& s = state();
    if (!can_paint(top) || s.display_gone)
        return;
    // Keep the region aside: painting may invalidate again, for the next pass.
    cairo_region_t* dirty = top->invalid;
    top->invalid = cairo_region_create();
    RECT surface = window_rect_on_surface(top);
    cairo_region_t* bounds = region_of(surface);
    cairo_region_intersect(dirty, bounds);
    cairo_region_destroy(bounds);
    if (!cairo_region_is_empty(dirty)) {
        HWND hwnd = top->handle;
        // Copied with the handle beforehand, because top may be gone once paint_window returns.
        TopLevelId id = top->top;
        cairo_t* cr = s.display->begin_paint(id);
        if (cr) {
            paint_window(top, cr, dirty);
            if (Window* t = find(hwnd)) {
                cairo_save(cr);
                clip_to_region(cr, dirty);
                draw_caret(t, cr);
                cairo_restore(cr);
            }
            cairo_rectangle_int_t e;
            // One bounding box is presented, even for scattered damage: 10-pixel squares at (0,0)
            // and (90,90) give 0,0,100,100.
            cairo_region_get_extents(dirty, &e);
            if (find(hwnd)) {
                s.display->end_paint(id, {e.x, e.y, e.x + e.width, e.y + e.height});
                tell_observers([&](Observer& o) { o.painted(hwnd); });
            }
        }
    }
    cairo_region_destroy(dirty);
}

void paint_all_pending()
{
    State& s = state();
    // Handles are gathered first, as procedures run during painting may create or destroy
    // top-levels and so change the map.
    std::vector<HWND> tops;
    for (auto& [id, hwnd] : s.top_levels)
        tops.push_back(hwnd);
    for (HWND hwnd : tops)
        if (Window* top = find(hwnd))
            paint_top_level(top);
}

void draw_non_client(Window* w, cairo_t* cr)
{
    if (!cr)
        return;
    RECT r{0, 0, w->rect.width(), w->rect.height()};
    if (w->is_top_level())
        r = {0, 0, w->content.width(), w->content.height()};
    if ((w->style & WS_BORDER) && !w->is_top_level()) {
        frame_rect(cr, r, GetSysColor(COLOR_WINDOWFRAME));
        // Moves inside the one-pixel border, so that a sunken edge is drawn within it and not over
        // it.
        r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    if (w->ex_style & WS_EX_CLIENTEDGE)
        draw_edge(cr, r, Edge::sunken);
}

} // namespace winsys

using namespace winsys;

// A given r is in client coordinates and is cut to what the window shows; null means its whole
// visible area, frame included. With the client origin at (30,40), {0,0,10,10} becomes
// {30,40,40,50}.
BOOL InvalidateRect(HWND hwnd, const RECT* r, BOOL)
{
    Window* w = find(hwnd);
    if (!w)
        return FALSE;
    RECT area = visible_rect_on_surface(w);
    if (r) {
        POINT o = client_origin_on_surface(w);
        RECT clipped{std::max(area.left, r->left + o.x), std::max(area.top, r->top + o.y),
                     std::min(area.right, r->right + o.x), std::min(area.bottom, r->bottom + o.y)};
        area = clipped;
    }
    invalidate_surface_rect(top_level_of(w), area);
    return TRUE;
}

// Paints everything pending in the whole top-level at once, not only hwnd's part.
BOOL UpdateWindow(HWND hwnd)
{
    Window* top = top_level_of(find(hwnd));
    if (!top)
        return FALSE;
    paint_top_level(top);
    return TRUE;
}

// Succeeds only while paint_window is delivering WM_PAINT to this same window, and not again until
// EndPaint. Elsewhere it returns null with ps cleared.
cairo_t* BeginPaint(HWND hwnd, PAINTSTRUCT* ps)
{
    State& s = state();
    if (!ps)
        return nullptr;
    *ps = PAINTSTRUCT{};
    Window* w = find(hwnd);
    if (!w || s.paint.hwnd != hwnd || s.paint.begun)
        return nullptr;
    s.paint.begun = true;
    cairo_save(s.paint.cr);
    ps->cr = s.paint.cr;
    ps->rcPaint = s.paint.paint_rect;
    // fErase is set when the procedure returns 0 for WM_ERASEBKGND, leaving the background to the
    // caller.
    ps->fErase = !SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(s.paint.cr), 0);
    return ps->cr;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    State& s = state();
    if (!ps || !ps->cr || s.paint.hwnd != hwnd || !s.paint.begun)
        return FALSE;
    // Undoes the save made in BeginPaint, dropping whatever clip or transform the procedure set in
    // between.
    cairo_restore(s.paint.cr);
    s.paint.begun = false;
    return TRUE;
}
