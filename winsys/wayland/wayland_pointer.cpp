// Buttons are evdev codes. The wheel comes in frames (seat version 5 and
// later): a frame's steps count when the device has steps, as 120ths of a
// notch (version 8) or whole notches (5 to 7); a touchpad's distance counts
// 10 surface pixels to the notch, as libinput's wheel emulation has it.
#include "winsys/wayland/wayland_pointer.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <algorithm>
#include <cmath>

#include "winsys/wayland/wayland_cursor.h"
#include "winsys/wayland/wayland_display.h"
#include "winsys/wayland/wayland_surface.h"
#include "winsys/wayland/wayland_window.h"

namespace winsys {

namespace {

// Turns wl_pointer events into mouse and wheel DisplayEvents and keeps the cursor's shape in step
// with the window under the pointer. The C callbacks convert fixed-point numbers and forward to
// the on_ methods. on_enter sets m_window, which the later events are addressed to and without
// which they push nothing; on_leave clears it. Wheel events only add up in m_steps and m_distance
// until on_frame turns them into one delta.
WaylandPointer* self(void* data)
{
    return static_cast<WaylandPointer*>(data);
}

void p_enter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
             wl_fixed_t y)
{
    self(data)->on_enter(serial, surface, wl_fixed_to_double(x), wl_fixed_to_double(y));
}

void p_leave(void* data, wl_pointer*, std::uint32_t, wl_surface* surface)
{
    self(data)->on_leave(surface);
}

void p_motion(void* data, wl_pointer*, std::uint32_t time, wl_fixed_t x, wl_fixed_t y)
{
    self(data)->on_motion(time, wl_fixed_to_double(x), wl_fixed_to_double(y));
}

void p_button(void* data, wl_pointer*, std::uint32_t serial, std::uint32_t time,
              std::uint32_t button, std::uint32_t state)
{
    self(data)->on_button(serial, time, button, state == WL_POINTER_BUTTON_STATE_PRESSED);
}

void p_axis(void* data, wl_pointer*, std::uint32_t time, std::uint32_t axis, wl_fixed_t value)
{
    self(data)->on_axis(time, axis, wl_fixed_to_double(value));
}

void p_frame(void* data, wl_pointer*)
{
    self(data)->on_frame();
}

// Neither event is used, but the entries must exist: libwayland aborts when an event arrives for a
// null listener entry.
void p_axis_source(void*, wl_pointer*, std::uint32_t) {}
void p_axis_stop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}

void p_axis_discrete(void* data, wl_pointer*, std::uint32_t axis, std::int32_t discrete)
{
    // Whole notches are scaled to the unit of p_axis_value120, so on_axis_steps adds up one kind
    // of number.
    self(data)->on_axis_steps(axis, discrete * wheel_notch);
}

void p_axis_value120(void* data, wl_pointer*, std::uint32_t axis, std::int32_t value120)
{
    self(data)->on_axis_steps(axis, value120);
}

wl_pointer_listener const pointer_listener = {
    p_enter, p_leave,       p_motion,    p_button,        p_axis,
    p_frame, p_axis_source, p_axis_stop, p_axis_discrete, p_axis_value120};

} // namespace

WaylandPointer::WaylandPointer(WaylandDisplay& display)
    : m_display(display), m_pointer(wl_seat_get_pointer(display.globals().seat))
{
    wl_pointer_add_listener(m_pointer, &pointer_listener, this);
}

WaylandPointer::~WaylandPointer()
{
    // The cursor goes first, while the pointer that show() was given still exists.
    m_cursor.reset();
    if (wl_pointer_get_version(m_pointer) >= WL_POINTER_RELEASE_SINCE_VERSION)
        wl_pointer_release(m_pointer);
    else
        wl_pointer_destroy(m_pointer);
}

// Drops the window's remembered shape and stops events being addressed to it. Unlike set_shape,
// this needs a w that is not null.
void WaylandPointer::forget(WaylandWindow* w)
{
    m_shapes.erase(w->id());
    if (m_window == w->id())
        m_window = 0;
}

void WaylandPointer::show_cursor()
{
    WaylandWindow* w = m_display.window(m_window);
    if (!w)
        return;
    if (!m_cursor)
        m_cursor = std::make_unique<WaylandCursor>(m_display.globals().compositor,
                                                   m_display.globals().shm);
    auto it = m_shapes.find(m_window);
    // The serial is that of the last enter, which the protocol asks for when a cursor is set. A
    // window that has not asked for a shape gets the arrow. The scale is rounded up to a whole
    // number: 1500 device pixels over a width of 1000 is 1.5 and gives 2. The max avoids dividing
    // by a width of 0.
    m_cursor->show(m_pointer, m_enter_serial,
                   it == m_shapes.end() ? CursorShape::arrow : it->second,
                   static_cast<int>(std::ceil(w->buffers().device_width() /
                                              double(std::max(w->buffers().width(), 1)))),
                   m_display.desktop_settings());
}

// The shape is remembered even for a window the pointer is not over, and on_enter shows it later.
// Asking again for the same shape costs no request.
void WaylandPointer::set_shape(WaylandWindow* w, CursorShape shape)
{
    if (!w)
        return;
    auto it = m_shapes.find(w->id());
    if (it != m_shapes.end() && it->second == shape)
        return;
    m_shapes[w->id()] = shape;
    if (w->id() == m_window)
        show_cursor();
}

// With no window under the pointer there is nothing to redo, as show_cursor works out the scale
// afresh at the next enter.
void WaylandPointer::scale_changed()
{
    if (m_window)
        show_cursor();
}

void WaylandPointer::on_enter(std::uint32_t serial, wl_surface* surface, double x, double y)
{
    WaylandWindow* w = m_display.window_of(surface);
    m_window = w ? w->id() : 0;
    if (!w)
        return; // the decorations' own surfaces: libdecor looks after them
    // Stored before show_cursor, which sends it with the cursor.
    m_enter_serial = serial;
    m_x = x;
    m_y = y;
    show_cursor();
    // Entering counts as a move, so the cursor is right at once.
    m_display.push(DisplayEvent::mouse(EventKind::mouse_move, m_window, int(std::floor(x)),
                                       int(std::floor(y)), 0, m_display.modifiers(), m_time));
}

void WaylandPointer::on_leave(wl_surface*)
{
    if (m_window)
        m_display.push(DisplayEvent::mouse(EventKind::mouse_leave, m_window, int(std::floor(m_x)),
                                           int(std::floor(m_y)), 0, m_display.modifiers(), m_time));
    // Cleared only after the push, since the leave event names the window.
    m_window = 0;
}

void WaylandPointer::on_motion(std::uint32_t time, double x, double y)
{
    m_time = time;
    m_x = x;
    m_y = y;
    if (m_window)
        m_display.push(DisplayEvent::mouse(EventKind::mouse_move, m_window, int(std::floor(x)),
                                           int(std::floor(y)), 0, m_display.modifiers(), time));
}

void WaylandPointer::on_button(std::uint32_t serial, std::uint32_t time, std::uint32_t button,
                               bool pressed)
{
    // Passed on before the checks, so the serial is noted for presses on the decorations and for
    // extra buttons too.
    m_display.set_input_serial(serial, pressed);
    m_time = time;
    if (!m_window)
        return;
    int b = button == BTN_LEFT ? 1 : button == BTN_MIDDLE ? 2 : button == BTN_RIGHT ? 3 : 0;
    if (!b)
        return; // extra buttons: nothing uses them
    m_display.push(DisplayEvent::mouse(pressed ? EventKind::mouse_down : EventKind::mouse_up,
                                       m_window, int(std::floor(m_x)), int(std::floor(m_y)), b,
                                       m_display.modifiers(), time));
}

void WaylandPointer::on_axis(std::uint32_t time, std::uint32_t axis, double value)
{
    if (axis != WL_POINTER_AXIS_VERTICAL_SCROLL)
        return; // the horizontal wheel: nothing uses it
    m_wheel_time = time;
    m_distance += value;
    // Marks that the frame holds wheel data: frames also close motion and button events, and
    // on_frame must pass over those.
    m_wheel_pending = true;
    // Without frames each event stands alone.
    if (m_display.globals().seat_version < WL_POINTER_FRAME_SINCE_VERSION)
        on_frame();
}

// Does not call on_frame itself, because step events exist only in versions that have frames.
// Steps and distance may come in either order within a frame, as on_frame does the choosing.
void WaylandPointer::on_axis_steps(std::uint32_t axis, int value120)
{
    if (axis != WL_POINTER_AXIS_VERTICAL_SCROLL)
        return;
    m_steps += value120;
    m_wheel_pending = true;
}

void WaylandPointer::on_frame()
{
    if (!m_wheel_pending)
        return;
    // Positive values point down, towards the user; the window system's
    // delta is positive away from the user.
    int delta = m_steps ? -m_steps : -static_cast<int>(std::lround(m_distance * wheel_notch / 10));
    // Cleared even when nothing is pushed, so scrolling outside our windows does not carry over
    // into the next one entered.
    m_steps = 0;
    m_distance = 0;
    m_wheel_pending = false;
    if (m_window && delta)
        m_display.push(DisplayEvent::wheel(m_window, int(std::floor(m_x)), int(std::floor(m_y)),
                                           delta, m_display.modifiers(), m_wheel_time));
}

} // namespace winsys
