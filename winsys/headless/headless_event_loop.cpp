// The headless display's wait: what is queued first, then what the poller
// has ready, and time moves on to the caller's deadline instead of sleeping.
// With nothing left that could happen, the session is over.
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

Display::Wait HeadlessDisplay::wait_event(DisplayEvent& out, std::optional<TimePoint> deadline)
{
    ++m_wait_calls;
    if (m_gone && m_queue.empty())
        return Wait::gone;
    bool polling = deadline && *deadline <= m_now;
    if (m_queue.empty() && !polling && m_idle && !m_idle())
        lose_connection();
    // What is ready already (a watched fd, a wake-up from another thread)
    // comes before time moves on or the session is judged over.
    bool woken = false;
    if (m_queue.empty() && (m_poller.watching() || m_poller.woken()))
        woken = m_poller.wait({}, 0, m_queue).woken;
    if (m_queue.empty() && !woken && !deadline && m_poller.awaiting()) {
        // Only a watched fd or a wake-up can end this wait: sleep for real.
        Poller::Result r;
        do
            r = m_poller.wait({}, -1, m_queue);
        while (r.interrupted);
        woken = r.woken;
    }
    if (!m_queue.empty()) {
        out = std::move(m_queue.front());
        m_queue.pop_front();
        return Wait::event;
    }
    if (woken)
        return Wait::timeout;
    if (deadline) {
        if (*deadline > m_now) {
            m_now = *deadline;
            ++m_timeouts; // a real display would have slept until then
        }
        return Wait::timeout;
    }
    // Nothing will ever happen again: a real display would block forever.
    lose_connection();
    out = std::move(m_queue.front());
    m_queue.pop_front();
    return Wait::event;
}

void HeadlessDisplay::push(DisplayEvent e)
{
    if (m_gone)
        return;
    if (!e.timestamp)
        e.timestamp = m_time;
    m_queue.push_back(std::move(e));
}

void HeadlessDisplay::lose_connection()
{
    if (m_gone)
        return;
    push(DisplayEvent::display_lost());
    m_gone = true;
}

void HeadlessDisplay::advance(std::chrono::milliseconds t)
{
    m_now += t;
    m_time += static_cast<std::uint32_t>(t.count());
}

} // namespace winsys
