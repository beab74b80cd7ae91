// A touch screen: the first finger is the left button, as X servers'
// pointer emulation makes it (down presses, moving drags, lifting releases,
// in the surface the finger went down on), and held still long enough it is
// a right click too, which opens a context menu while it is down (a popup's
// grab needs the serial of a finger that is still down). Further fingers
// while the first is down are ignored. Compositors send touches only to
// clients that bind wl_touch: without this nothing a finger does arrives.
#pragma once

#include <cstdint>
#include <optional>

#include "winsys/boundary/display.h"

struct wl_touch;
struct wl_surface;

namespace winsys {

class WaylandDisplay;
class WaylandWindow;

class WaylandTouch {
public:
    explicit WaylandTouch(WaylandDisplay&);
    ~WaylandTouch();
    WaylandTouch(WaylandTouch const&) = delete;
    WaylandTouch& operator=(WaylandTouch const&) = delete;

    void forget(WaylandWindow*);

    // Protocol callbacks.
    void on_down(std::uint32_t serial, std::uint32_t time, wl_surface*, std::int32_t id, double x,
                 double y);
    void on_up(std::uint32_t time, std::int32_t id);
    void on_motion(std::uint32_t time, std::int32_t id, double x, double y);
    void on_cancel();

private:
    // When a finger held still becomes a long press, if one is down: a
    // deadline on the display's poller.
    void set_long_press(std::optional<TimePoint>);
    void long_press_due(TimePoint now);
    void mouse(EventKind, int button);

    WaylandDisplay& m_display;
    wl_touch* m_touch;
    std::optional<std::int32_t> m_finger; // the one followed
    TopLevelId m_window = 0;              // where it went down
    double m_x = 0, m_y = 0;              // where it is, in the window's logical pixels
    double m_down_x = 0, m_down_y = 0;
    std::uint32_t m_time = 0;
    std::optional<TimePoint> m_long_press_at;
};

} // namespace winsys
