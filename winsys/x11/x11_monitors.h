// The X screen's monitors, from RandR 1.5 (XRRGetMonitors), read when first
// needed and again when RandR says the outputs changed; without RandR, one
// monitor as large as the root. The window system's screen coordinates
// start at the primary monitor's top-left corner: to_root and from_root are
// the one place where they and the root's coordinates meet.
#pragma once

#include "winsys/x11/x11_xlib.h"

#include <vector>

#include "winsys/boundary/display.h"

namespace winsys {

class X11Monitors {
public:
    X11Monitors(::Display*, ::Window root);

    // In screen coordinates, the primary first.
    std::vector<Monitor> const& list() const { return m_list; }
    IRect to_root(IRect screen) const;
    IRect from_root(IRect root) const;
    // The primary's top-left corner on the root.
    int origin_x() const { return m_origin_x; }
    int origin_y() const { return m_origin_y; }

    // Whether ev is RandR's news; if so the monitors are read again.
    struct Change {
        bool monitors = false; // list() answers differently
        bool origin = false;   // the primary's corner moved on the root
    };
    bool handle(XEvent& ev, Change& change);

private:
    void read();

    ::Display* m_dpy;
    ::Window m_root;
    bool m_randr = false;
    int m_event_base = 0;
    std::vector<Monitor> m_list;
    int m_origin_x = 0; // the primary's top-left corner, root coordinates
    int m_origin_y = 0;
};

} // namespace winsys
