// Where the server's device pixels meet the window system's logical ones.
// Every coordinate that crosses the X11 display's boundary goes through one
// of these: screen rectangles (window geometry, frames, the screen) and
// points and parts of a top-level's content (pointer, exposures, the caret).
// Screen rectangles are also moved by the origin: the window system's
// screen starts at the primary monitor's corner, in device pixels of the root.
#pragma once

#include "winsys/boundary/display.h"
#include "winsys/boundary/display_scale.h"

namespace winsys {

class X11Coordinates {
public:
    double scale() const { return m_scale; }
    void set_scale(double scale) { m_scale = scale; }
    void set_origin(int x, int y)
    {
        m_origin_x = x;
        m_origin_y = y;
    }

    // On the screen: device rectangles are the root's.
    IRect screen_to_device(IRect logical) const
    {
        return shifted(rect_to_device(logical, m_scale), m_origin_x, m_origin_y);
    }
    IRect screen_to_logical(IRect device) const
    {
        return rect_to_logical(shifted(device, -m_origin_x, -m_origin_y), m_scale);
    }
    IRect screen_area_to_logical(IRect device) const
    {
        return area_to_logical(shifted(device, -m_origin_x, -m_origin_y), m_scale);
    }

    // In a top-level's content.
    int content_point_to_logical(int device) const { return point_to_logical(device, m_scale); }
    IRect content_to_device(IRect logical) const { return dirty_to_device(logical, m_scale); }
    IRect content_to_logical(IRect device) const { return dirty_to_logical(device, m_scale); }

private:
    static IRect shifted(IRect r, int dx, int dy)
    {
        return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    }

    double m_scale = 1.0;
    int m_origin_x = 0;
    int m_origin_y = 0;
};

} // namespace winsys
