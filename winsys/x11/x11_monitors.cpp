// Reading RandR's monitors: one XRRGetMonitors request for the list, the
// extension and its version asked for once, and the changes RandR announces
// on the root followed.
#include "winsys/x11/x11_monitors.h"

#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace winsys {

namespace {

IRect shifted(IRect r, int dx, int dy)
{
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

} // namespace

X11Monitors::X11Monitors(::Display* dpy, ::Window root) : m_dpy(dpy), m_root(root)
{
    int error_base = 0, major = 0, minor = 0;
    m_randr = XRRQueryExtension(m_dpy, &m_event_base, &error_base) &&
              XRRQueryVersion(m_dpy, &major, &minor) && (major > 1 || minor >= 5);
    if (m_randr)
        XRRSelectInput(m_dpy, m_root,
                       RRScreenChangeNotifyMask | RROutputChangeNotifyMask |
                           RRCrtcChangeNotifyMask);
    read();
}

void X11Monitors::read()
{
    std::vector<Monitor> root_monitors;
    if (m_randr) {
        int count = 0;
        if (XRRMonitorInfo* info = XRRGetMonitors(m_dpy, m_root, True, &count)) {
            for (int i = 0; i < count; ++i) {
                XRRMonitorInfo const& m = info[i];
                if (m.width <= 0 || m.height <= 0)
                    continue;
                IRect area{m.x, m.y, m.x + m.width, m.y + m.height};
                root_monitors.push_back({area, area, m.primary != 0});
            }
            XRRFreeMonitors(info);
        }
    }
    if (root_monitors.empty()) {
        int screen = DefaultScreen(m_dpy);
        IRect root{0, 0, DisplayWidth(m_dpy, screen), DisplayHeight(m_dpy, screen)};
        root_monitors.push_back({root, root, true});
    }
    // No primary named: the first one serves, as RandR lists it first then.
    auto primary = std::find_if(root_monitors.begin(), root_monitors.end(),
                                [](Monitor const& m) { return m.primary; });
    if (primary == root_monitors.end())
        primary = root_monitors.begin();
    std::rotate(root_monitors.begin(), primary, primary + 1);
    m_origin_x = root_monitors.front().area.left;
    m_origin_y = root_monitors.front().area.top;
    m_list.clear();
    for (Monitor const& m : root_monitors)
        m_list.push_back({from_root(m.area), from_root(m.work_area), &m == &root_monitors.front()});
}

IRect X11Monitors::to_root(IRect screen) const
{
    return shifted(screen, m_origin_x, m_origin_y);
}

IRect X11Monitors::from_root(IRect root) const
{
    return shifted(root, -m_origin_x, -m_origin_y);
}

bool X11Monitors::handle(XEvent& ev, Change& change)
{
    if (!m_randr)
        return false;
    if (ev.type == m_event_base + RRScreenChangeNotify)
        XRRUpdateConfiguration(&ev); // Xlib's record of the root's size
    else if (ev.type != m_event_base + RRNotify)
        return false;
    std::vector<Monitor> before = m_list;
    int x = m_origin_x, y = m_origin_y;
    read();
    change.monitors = m_list != before;
    change.origin = x != m_origin_x || y != m_origin_y;
    return true;
}

} // namespace winsys
