// The look shared by everything the window system draws: system colours,
// metrics, the system font, and the 3D edges of the classic controls.
// Coordinates are logical pixels; rectangles and lines are snapped to the
// device pixels of the context's target, so they stay crisp at any scale.
// Text is laid out by pango on one context per scale whose font and font
// options are the desktop's, so the same text and settings give the same
// pixels on every display.
#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <string_view>

#include "winsys/types.h"

namespace winsys {

void set_source_colour(cairo_t*, COLORREF);
// Adds to the path the device pixels that a rectangle in logical pixels
// covers: each edge moved to the nearest device pixel boundary, so that two
// rectangles that touch still touch and none is blurred at its edges.
void snapped_rectangle(cairo_t*, double x, double y, double width, double height);
// The x of the device pixel boundary nearest to x, where show_layout puts a
// layout drawn at x.
double snapped_x(cairo_t*, double x);
void fill_rect(cairo_t*, RECT const&, COLORREF);
// How many device pixels a free-standing line of one logical pixel (the
// caret, the focus rectangle's dots) takes on this context's target: the
// scale rounded, and never less than one. Borders instead run between the
// device pixels nearest their edges, so that they meet what is inside them.
int line_width(cairo_t*);
// A one-pixel frame just inside r.
void frame_rect(cairo_t*, RECT const&, COLORREF);
// A rectangle whose width is a line's (the caret): it starts at the device
// pixel nearest r.left and is width lines wide.
void fill_line(cairo_t*, RECT const&, int width, COLORREF);

enum class Edge { raised, sunken, pushed };
// The two-pixel 3D edge just inside r.
void draw_edge(cairo_t*, RECT const&, Edge);
// The dotted rectangle that marks the focus.
void draw_focus_rect(cairo_t*, RECT const&);

// The system font, and a layout on the context for a scale (device pixels
// per logical pixel): its metrics and hinting are the device pixels', and
// its coordinates logical pixels. The caller unrefs the layout.
PangoFontDescription const* system_font();
PangoContext* text_context(double scale);
PangoLayout* make_layout(std::string_view utf8, double scale);
// Draws a layout whose top-left corner is at x, y (moved to the nearest
// device pixel, where the layout's glyph positions are whole pixels).
void show_layout(cairo_t*, PangoLayout*, double x, double y, COLORREF);
int line_height(double scale);
// Shows a one-line layout with its baseline where a line of the system font
// that starts at line_top has it. Text set in a fallback font with a taller
// ascent (Tibetan, Myanmar) then sits on the same baseline as Latin text:
// the line's place comes from the font's metrics, not from what it holds.
void show_line(cairo_t*, PangoLayout*, double x, double line_top, COLORREF);
// The scale a layout was made for.
double layout_scale(PangoLayout*);

// The desktop's font or rendering (text), or its colour scheme, changed:
// what is measured or drawn from now on follows.
void theme_follows_desktop(bool text, bool colours);

void release_theme(); // at close_display

} // namespace winsys
