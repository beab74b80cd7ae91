// Reading RandR's monitors: one XRRGetMonitors request for the list, the
// extension and its version asked for once, and the changes RandR announces
// on the root followed. libXrandr is opened when the monitors are first
// read: linked in, every symbol the program binds at start-up would be
// looked up past it as well.
#include "winsys/x11/x11_monitors.h"

#include <X11/extensions/Xrandr.h>
#include <dlfcn.h>

#include <algorithm>
#include <type_traits>

namespace winsys {

namespace {

struct RandrCalls {
    decltype(&XRRQueryExtension) query_extension = nullptr;
    decltype(&XRRQueryVersion) query_version = nullptr;
    decltype(&XRRSelectInput) select_input = nullptr;
    decltype(&XRRGetMonitors) get_monitors = nullptr;
    decltype(&XRRFreeMonitors) free_monitors = nullptr;
    decltype(&XRRUpdateConfiguration) update_configuration = nullptr;
};

// The library's calls, or null without it (one monitor of the whole root).
RandrCalls const* randr_calls()
{
    static RandrCalls const* calls = []() -> RandrCalls const* {
        void* lib = dlopen("libXrandr.so.2", RTLD_LAZY | RTLD_LOCAL);
        if (!lib)
            return nullptr;
        static RandrCalls c;
        auto find = [lib](auto& fn, char const* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            return fn != nullptr;
        };
        bool all =
            find(c.query_extension, "XRRQueryExtension") &&
            find(c.query_version, "XRRQueryVersion") && find(c.select_input, "XRRSelectInput") &&
            find(c.get_monitors, "XRRGetMonitors") && find(c.free_monitors, "XRRFreeMonitors") &&
            find(c.update_configuration, "XRRUpdateConfiguration");
        return all ? &c : nullptr;
    }();
    return calls;
}

IRect shifted(IRect r, int dx, int dy)
{
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

} // namespace

X11Monitors::X11Monitors(::Display* dpy, ::Window root) : m_dpy(dpy), m_root(root)
{
    int error_base = 0, major = 0, minor = 0;
    RandrCalls const* rr = randr_calls();
    m_randr = rr && rr->query_extension(m_dpy, &m_event_base, &error_base) &&
              rr->query_version(m_dpy, &major, &minor) && (major > 1 || minor >= 5);
    if (m_randr)
        rr->select_input(m_dpy, m_root,
                         RRScreenChangeNotifyMask | RROutputChangeNotifyMask |
                             RRCrtcChangeNotifyMask);
    read();
}

void X11Monitors::read()
{
    std::vector<Monitor> root_monitors;
    if (m_randr) {
        int count = 0;
        RandrCalls const* rr = randr_calls();
        if (XRRMonitorInfo* info = rr->get_monitors(m_dpy, m_root, True, &count)) {
            for (int i = 0; i < count; ++i) {
                XRRMonitorInfo const& m = info[i];
                if (m.width <= 0 || m.height <= 0)
                    continue;
                IRect area{m.x, m.y, m.x + m.width, m.y + m.height};
                root_monitors.push_back({area, area, m.primary != 0});
            }
            rr->free_monitors(info);
        }
    }
    if (root_monitors.empty()) {
        int screen = DefaultScreen(m_dpy);
        IRect root{0, 0, DisplayWidth(m_dpy, screen), DisplayHeight(m_dpy, screen)};
        root_monitors.push_back({root, root, true});
    }
    // No primary named: the first one RandR lists serves.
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
        randr_calls()->update_configuration(&ev); // Xlib's record of the root's size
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
