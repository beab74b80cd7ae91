// The headless screen's monitors: plugging, unplugging and rearranging them
// as a user would, the origin following the primary one, and which monitor
// a window is on for maximising.
#include <algorithm>

#include "winsys/headless/headless_display.h"

namespace winsys {

namespace {

IRect shifted(IRect r, int dx, int dy)
{
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

long overlap(IRect const& a, IRect const& b)
{
    long w = std::min(a.right, b.right) - std::max(a.left, b.left);
    long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

} // namespace

void HeadlessDisplay::set_monitors(std::vector<Monitor> monitors)
{
    std::erase_if(monitors,
                  [](Monitor const& m) { return m.area.width() <= 0 || m.area.height() <= 0; });
    if (monitors.empty()) {
        note("monitors refused: none");
        return;
    }
    auto primary =
        std::find_if(monitors.begin(), monitors.end(), [](Monitor const& m) { return m.primary; });
    if (primary == monitors.end())
        primary = monitors.begin();
    std::rotate(monitors.begin(), primary, primary + 1);
    int dx = -monitors.front().area.left;
    int dy = -monitors.front().area.top;
    for (Monitor& m : monitors) {
        m.primary = &m == &monitors.front();
        m.area = shifted(m.area, dx, dy);
        m.work_area = m.work_area.width() > 0 && m.work_area.height() > 0
                          ? shifted(m.work_area, dx, dy)
                          : m.area;
    }
    if (monitors == m_monitors)
        return;
    m_monitors = std::move(monitors);
    note("monitors " + std::to_string(m_monitors.size()));
    // The windows stay where they are on the glass; their coordinates change,
    // and say so before the news of the monitors.
    if (dx != 0 || dy != 0)
        for (auto& [id, t] : m_tops) {
            if (t.destroyed)
                continue;
            t.outer = shifted(t.outer, dx, dy);
            t.normal_outer = shifted(t.normal_outer, dx, dy);
            send_configure(id, t);
        }
    push(DisplayEvent::monitors_changed());
}

IRect HeadlessDisplay::screen_bounds() const
{
    IRect b = m_monitors.front().area;
    for (Monitor const& m : m_monitors)
        b = {std::min(b.left, m.area.left), std::min(b.top, m.area.top),
             std::max(b.right, m.area.right), std::max(b.bottom, m.area.bottom)};
    return b;
}

IRect HeadlessDisplay::work_area_for(IRect outer) const
{
    Monitor const* best = &m_monitors.front();
    for (Monitor const& m : m_monitors)
        if (overlap(m.area, outer) > overlap(best->area, outer))
            best = &m;
    return best->work_area;
}

} // namespace winsys
