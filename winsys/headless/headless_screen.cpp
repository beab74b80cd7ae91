// The in-memory screen: the shown top-levels composed in their order, as a
// screenshot, a PNG or one pixel.
#include "winsys/headless/headless_display.h"

#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "winsys/boundary/display_scale.h"
#include "winsys/boundary/keysyms.h"
#include "winsys/constants.h"
#include "winsys/text/text_codec.h"

namespace winsys {

// Composes the screen afresh from the monitors and top-levels on each call and keeps nothing
// between calls. The other two methods are built on this one: write_png saves the picture it
// returns, and pixel reads one value out of it, so a single pixel costs a whole composition. The
// picture starts at the top-left of the box around all the monitors, which need not be the origin.
// The caller owns the returned surface and must destroy it.
cairo_surface_t* HeadlessDisplay::screenshot() const
{
    // Every monitor's pixels, in device pixels: the decorations are drawn in
    // logical pixels, the back buffers copied pixel for pixel to where their
    // content is on the device.
    IRect device = rect_to_device(screen_bounds(), m_scale);
    cairo_surface_t* screen =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, device.width(), device.height());
    cairo_surface_set_device_scale(screen, m_scale, m_scale);
    cairo_t* cr = cairo_create(screen);
    cairo_paint(cr); // black where no monitor is
    // Whole device pixels, so that the back buffers stay on the device's grid.
    cairo_translate(cr, -device.left / m_scale, -device.top / m_scale);
    cairo_set_source_rgb(cr, 58 / 255.0, 110 / 255.0, 165 / 255.0);
    for (Monitor const& m : m_monitors)
        cairo_rectangle(cr, m.area.left, m.area.top, m.area.width(), m.area.height());
    cairo_fill(cr);
    // Ordinary windows go in the first pass and popups in the second, so a popup covers every
    // ordinary window wherever it stands in m_tops.
    for (int pass = 0; pass < 2; ++pass)
        for (auto const& [id, t] : m_tops) {
            if (!t.mapped || t.minimized || t.destroyed || t.request.popup != (pass == 1))
                continue;
            if (!t.request.popup) {
                // The decorations: a border and a caption bar with the title.
                bool active = m_active == id;
                cairo_rectangle(cr, t.outer.left, t.outer.top, t.outer.width(), t.outer.height());
                cairo_set_source_rgb(cr, 0.44, 0.44, 0.44);
                cairo_fill(cr);
                // Inset by one pixel, so the grey beneath stays visible as a line around the
                // caption.
                cairo_rectangle(cr, t.outer.left + 1, t.outer.top + 1, t.outer.width() - 2,
                                frame.top - 2);
                if (active)
                    cairo_set_source_rgb(cr, 0.24, 0.47, 0.71);
                else
                    cairo_set_source_rgb(cr, 0.60, 0.60, 0.60);
                cairo_fill(cr);
                PangoLayout* layout = pango_cairo_create_layout(cr);
                PangoFontDescription* font = pango_font_description_from_string("Sans Bold 9");
                pango_layout_set_font_description(layout, font);
                pango_layout_set_text(layout, t.title.c_str(), -1);
                int w = 0, h = 0;
                pango_layout_get_pixel_size(layout, &w, &h);
                // The clip cuts a long title off at the caption's edge; without the restore it
                // would also cut the content and the windows drawn later.
                cairo_save(cr);
                cairo_rectangle(cr, t.outer.left, t.outer.top, t.outer.width(), frame.top);
                cairo_clip(cr);
                cairo_set_source_rgb(cr, 1, 1, 1);
                cairo_move_to(cr, t.outer.left + 8, t.outer.top + (frame.top - h) / 2);
                pango_cairo_show_layout(cr, layout);
                cairo_restore(cr);
                pango_font_description_free(font);
                g_object_unref(layout);
            }
            IRect at = rect_to_device(t.content, m_scale);
            // Back to logical units, since cairo multiplies by the scale again: at scale 1.5,
            // device column 16 becomes 10.67 and lands on 16.
            double x = at.left / m_scale, y = at.top / m_scale;
            cairo_set_source_surface(cr, t.surface, x, y);
            cairo_rectangle(cr, x, y, at.width() / m_scale, at.height() / m_scale);
            cairo_fill(cr);
        }
    cairo_destroy(cr);
    // pixel reads the memory directly, so pending drawing must have reached it.
    cairo_surface_flush(screen);
    return screen;
}

bool HeadlessDisplay::write_png(std::string const& path) const
{
    cairo_surface_t* s = screenshot();
    bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

// Takes device pixels counted from the screen's origin, so coordinates are negative on a monitor
// left of or above it: with bounds starting at -800 and scale 1, x = -800 is column 0. Outside the
// picture the answer is 0, the same as black.
std::uint32_t HeadlessDisplay::pixel(int x, int y) const
{
    IRect device = rect_to_device(screen_bounds(), m_scale);
    x -= device.left;
    y -= device.top;
    cairo_surface_t* s = screenshot();
    if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(s) ||
        y >= cairo_image_surface_get_height(s)) {
        cairo_surface_destroy(s);
        return 0;
    }
    // The stride is in bytes, so the row is found before the cast to 32-bit pixels. The top byte
    // of RGB24 is undefined and masked off; bare desktop reads 0x3a6ea5.
    auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    std::uint32_t v = reinterpret_cast<std::uint32_t*>(row)[x] & 0xffffff;
    cairo_surface_destroy(s);
    return v;
}

} // namespace winsys
