// The desktop's rendering settings in cairo's terms. Subpixel antialiasing
// needs an order: "none" (or no order) leaves greyscale, as the desktops do.
// Hinting switched off wins over any hint style.
#include "winsys/look/font_rendering.h"

namespace winsys {

namespace {

// Translates the desktop's settings into cairo's enumerations and writes them into font options
// that the caller owns. set_font_rendering makes the decisions, and the two switches only map
// values. It asks for a subpixel order only when one is set and is not none, so the default order
// returned here is a fallback.
cairo_subpixel_order_t cairo_order(SubpixelOrder order)
{
    switch (order) {
    case SubpixelOrder::rgb:
        return CAIRO_SUBPIXEL_ORDER_RGB;
    case SubpixelOrder::bgr:
        return CAIRO_SUBPIXEL_ORDER_BGR;
    case SubpixelOrder::vrgb:
        return CAIRO_SUBPIXEL_ORDER_VRGB;
    case SubpixelOrder::vbgr:
        return CAIRO_SUBPIXEL_ORDER_VBGR;
    case SubpixelOrder::none:
        break;
    }
    return CAIRO_SUBPIXEL_ORDER_DEFAULT;
}

cairo_hint_style_t cairo_hint_style(HintStyle style)
{
    switch (style) {
    case HintStyle::none:
        return CAIRO_HINT_STYLE_NONE;
    case HintStyle::slight:
        return CAIRO_HINT_STYLE_SLIGHT;
    case HintStyle::medium:
        return CAIRO_HINT_STYLE_MEDIUM;
    case HintStyle::full:
        return CAIRO_HINT_STYLE_FULL;
    }
    // Reached only by a value outside the enumeration; the same style as for an unset one.
    return CAIRO_HINT_STYLE_SLIGHT;
}

} // namespace

void set_font_rendering(cairo_font_options_t* options, FontRendering const& r)
{
    cairo_antialias_t antialias = CAIRO_ANTIALIAS_GRAY;
    cairo_subpixel_order_t order = CAIRO_SUBPIXEL_ORDER_DEFAULT;
    // Antialiasing switched off wins over a subpixel order: off with rgb gives no antialiasing and
    // the default order. An unset value does not equal false and keeps grey.
    if (r.antialias == false) {
        antialias = CAIRO_ANTIALIAS_NONE;
    } else if (r.subpixel_order && *r.subpixel_order != SubpixelOrder::none) {
        antialias = CAIRO_ANTIALIAS_SUBPIXEL;
        order = cairo_order(*r.subpixel_order);
    }
    cairo_font_options_set_antialias(options, antialias);
    cairo_font_options_set_subpixel_order(options, order);
    cairo_hint_style_t hint_style = cairo_hint_style(r.hint_style.value_or(HintStyle::slight));
    if (r.hinting == false)
        hint_style = CAIRO_HINT_STYLE_NONE;
    cairo_font_options_set_hint_style(options, hint_style);
    // Set even when hinting is off, so glyph advances stay whole device pixels.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
}

} // namespace winsys
