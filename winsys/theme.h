// The look shared by everything the window system draws: system colours,
// metrics, the system font, and the 3D edges of the classic controls.
// Text is laid out by pango on one context whose font and font options are
// the desktop's, so the same text and settings give the same pixels on
// every display.
#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <string_view>

#include "winsys/types.h"

namespace winsys {

void set_source_colour(cairo_t*, COLORREF);
void fill_rect(cairo_t*, RECT const&, COLORREF);
// A one-pixel frame just inside r.
void frame_rect(cairo_t*, RECT const&, COLORREF);

enum class Edge { raised, sunken, pushed };
// The two-pixel 3D edge just inside r.
void draw_edge(cairo_t*, RECT const&, Edge);
// The dotted rectangle that marks the focus.
void draw_focus_rect(cairo_t*, RECT const&);

// The system font and a layout on the shared context; the caller unrefs it.
PangoFontDescription const* system_font();
PangoContext* text_context();
PangoLayout* make_layout(std::string_view utf8);
// Draws a layout whose top-left corner is at x, y.
void show_layout(cairo_t*, PangoLayout*, double x, double y, COLORREF);
int line_height();
// Shows a one-line layout with its baseline where a line of the system font
// that starts at line_top has it. Text set in a fallback font with a taller
// ascent (Tibetan, Myanmar) then sits on the same baseline as Latin text:
// the line's place comes from the font's metrics, not from what it holds.
void show_line(cairo_t*, PangoLayout*, double x, double line_top, COLORREF);

// The desktop's font or rendering (text), or its colour scheme, changed:
// what is measured or drawn from now on follows.
void theme_follows_desktop(bool text, bool colours);

void release_theme(); // at close_display

} // namespace winsys
