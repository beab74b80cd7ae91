// A long press is 600 ms within 8 logical pixels of where the finger went
// down; a finger that moves further is dragging. The right click it makes
// comes before the left button's release, at the finger's place; the
// release comes when the finger lifts, so that the button a finger holds
// long still clicks, as with the mouse.
#include "winsys/wayland/wayland_touch.h"

#include <wayland-client.h>

#include <chrono>
#include <cmath>

#include "winsys/wayland/wayland_display.h"
#include "winsys/wayland/wayland_window.h"

namespace winsys {

namespace {

constexpr auto long_press = std::chrono::milliseconds(600);
constexpr double still = 8; // logical pixels

WaylandTouch* self(void* data)
{
    return static_cast<WaylandTouch*>(data);
}

void t_down(void* data, wl_touch*, std::uint32_t serial, std::uint32_t time, wl_surface* surface,
            std::int32_t id, wl_fixed_t x, wl_fixed_t y)
{
    self(data)->on_down(serial, time, surface, id, wl_fixed_to_double(x), wl_fixed_to_double(y));
}

void t_up(void* data, wl_touch*, std::uint32_t, std::uint32_t time, std::int32_t id)
{
    self(data)->on_up(time, id);
}

void t_motion(void* data, wl_touch*, std::uint32_t time, std::int32_t id, wl_fixed_t x,
              wl_fixed_t y)
{
    self(data)->on_motion(time, id, wl_fixed_to_double(x), wl_fixed_to_double(y));
}

void t_frame(void*, wl_touch*) {}

void t_cancel(void* data, wl_touch*)
{
    self(data)->on_cancel();
}

void t_shape(void*, wl_touch*, std::int32_t, wl_fixed_t, wl_fixed_t) {}
void t_orientation(void*, wl_touch*, std::int32_t, wl_fixed_t) {}

wl_touch_listener const touch_listener = {t_down,   t_up,    t_motion,     t_frame,
                                          t_cancel, t_shape, t_orientation};

} // namespace

WaylandTouch::WaylandTouch(WaylandDisplay& display)
    : m_display(display), m_touch(wl_seat_get_touch(display.globals().seat))
{
    wl_touch_add_listener(m_touch, &touch_listener, this);
}

WaylandTouch::~WaylandTouch()
{
    m_display.poller().set_deadline(this, std::nullopt, {});
    if (wl_touch_get_version(m_touch) >= WL_TOUCH_RELEASE_SINCE_VERSION)
        wl_touch_release(m_touch);
    else
        wl_touch_destroy(m_touch);
}

void WaylandTouch::forget(WaylandWindow* w)
{
    if (m_window == w->id()) {
        m_window = 0;
        set_long_press(std::nullopt);
    }
}

void WaylandTouch::mouse(EventKind kind, int button)
{
    if (m_window)
        m_display.push(DisplayEvent::mouse(kind, m_window, int(std::floor(m_x)),
                                           int(std::floor(m_y)), button, m_display.modifiers(),
                                           m_time));
}

void WaylandTouch::on_down(std::uint32_t serial, std::uint32_t time, wl_surface* surface,
                           std::int32_t id, double x, double y)
{
    m_display.set_input_serial(serial, true);
    if (m_finger)
        return; // a second finger: only the first is followed
    WaylandWindow* w = m_display.window_of(surface);
    if (!w)
        return; // the decorations' own surfaces
    m_finger = id;
    m_window = w->id();
    m_x = m_down_x = x;
    m_y = m_down_y = y;
    m_time = time;
    set_long_press(Clock::now() + long_press);
    // The pointer comes to the finger first, as the emulated one does.
    mouse(EventKind::mouse_move, 0);
    mouse(EventKind::mouse_down, 1);
}

void WaylandTouch::on_motion(std::uint32_t time, std::int32_t id, double x, double y)
{
    if (m_finger != id)
        return;
    m_x = x;
    m_y = y;
    m_time = time;
    if (std::hypot(x - m_down_x, y - m_down_y) > still)
        set_long_press(std::nullopt);
    mouse(EventKind::mouse_move, 0);
}

void WaylandTouch::on_up(std::uint32_t time, std::int32_t id)
{
    if (m_finger != id)
        return;
    m_time = time;
    set_long_press(std::nullopt);
    mouse(EventKind::mouse_up, 1);
    mouse(EventKind::mouse_leave, 0); // no pointer stays where a finger was
    m_finger.reset();
    m_window = 0;
}

void WaylandTouch::on_cancel()
{
    // The compositor took the touch for itself (a gesture): the press ends
    // without a click where the finger is not.
    set_long_press(std::nullopt);
    if (m_finger) {
        m_x = m_y = -1;
        mouse(EventKind::mouse_move, 0);
        mouse(EventKind::mouse_up, 1);
        mouse(EventKind::mouse_leave, 0);
    }
    m_finger.reset();
    m_window = 0;
}

void WaylandTouch::set_long_press(std::optional<TimePoint> at)
{
    m_long_press_at = at;
    m_display.poller().set_deadline(this, at, [this] { long_press_due(Clock::now()); });
}

void WaylandTouch::long_press_due(TimePoint now)
{
    if (!m_long_press_at)
        return;
    if (now < *m_long_press_at) {
        set_long_press(m_long_press_at); // the poller woke a little early
        return;
    }
    set_long_press(std::nullopt);
    mouse(EventKind::mouse_down, 3);
    mouse(EventKind::mouse_up, 3);
}

} // namespace winsys
