// The pointer: enter, leave, motion and buttons in the content's logical
// pixels with the compositor's times (the window system tells double clicks
// from them), the wheel as 120ths of a notch, and the cursor's shape set on
// every enter and whenever the window system changes it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "winsys/boundary/display.h"

struct wl_pointer;
struct wl_surface;

namespace winsys {

class WaylandDisplay;
class WaylandWindow;
class WaylandCursor;

class WaylandPointer {
public:
    explicit WaylandPointer(WaylandDisplay&);
    ~WaylandPointer();
    WaylandPointer(WaylandPointer const&) = delete;
    WaylandPointer& operator=(WaylandPointer const&) = delete;

    void set_shape(WaylandWindow*, CursorShape);
    void scale_changed();
    void forget(WaylandWindow*);

    // Protocol callbacks.
    void on_enter(std::uint32_t serial, wl_surface*, double x, double y);
    void on_leave(wl_surface*);
    void on_motion(std::uint32_t time, double x, double y);
    void on_button(std::uint32_t serial, std::uint32_t time, std::uint32_t button, bool pressed);
    void on_axis(std::uint32_t time, std::uint32_t axis, double value);
    void on_axis_steps(std::uint32_t axis, int value120);
    void on_frame();
    // Shows the cursor of the window under the pointer, if any, as the
    // desktop's cursor theme and size now say.
    void show_cursor();

private:
    WaylandDisplay& m_display;
    wl_pointer* m_pointer;
    std::unique_ptr<WaylandCursor> m_cursor;
    TopLevelId m_window = 0; // under the pointer
    std::uint32_t m_enter_serial = 0;
    double m_x = 0, m_y = 0;
    std::uint32_t m_time = 0;
    std::map<TopLevelId, CursorShape> m_shapes; // what the window system last asked for
    // One frame's wheel: steps (in 120ths) when the device has them, else
    // the continuous distance.
    int m_steps = 0;
    double m_distance = 0;
    bool m_wheel_pending = false;
    std::uint32_t m_wheel_time = 0;
};

} // namespace winsys
