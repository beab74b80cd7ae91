// The headless display's selections: ours as the window system sets them,
// and another client's as a test offers it, answered at once or never.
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

void HeadlessDisplay::set_selection(Selection s, std::string utf8, std::uint32_t)
{
    m_selection[static_cast<int>(s)] = std::move(utf8);
    m_owner[static_cast<int>(s)] = Owner::us;
}

void HeadlessDisplay::set_foreign_selection(Selection s, std::string utf8)
{
    m_selection[static_cast<int>(s)] = std::move(utf8);
    if (std::exchange(m_owner[static_cast<int>(s)], Owner::another_client) == Owner::us)
        push(DisplayEvent::selection_lost(s));
}

void HeadlessDisplay::drop_foreign_selection(Selection s)
{
    if (m_owner[static_cast<int>(s)] != Owner::another_client)
        return;
    m_owner[static_cast<int>(s)] = Owner::nobody;
    m_selection[static_cast<int>(s)].clear();
}

void HeadlessDisplay::set_selection_unanswered(Selection s, bool never)
{
    m_unanswered[static_cast<int>(s)] = never;
}

void HeadlessDisplay::request_selection(Selection s, TopLevelId requestor, size_t max_bytes)
{
    note(std::string("request ") + (s == Selection::clipboard ? "clipboard " : "primary ") +
         std::to_string(max_bytes));
    if (m_owner[static_cast<int>(s)] == Owner::nobody) {
        push(DisplayEvent::selection_failed(requestor, s)); // as the X server refuses it
        return;
    }
    if (m_unanswered[static_cast<int>(s)])
        return;
    // Only what was asked for is copied, as a transfer that stops early would.
    std::string const& all = m_selection[static_cast<int>(s)];
    push(DisplayEvent::selection_data(requestor, s, all.substr(0, utf8_prefix(all, max_bytes))));
}

} // namespace winsys
