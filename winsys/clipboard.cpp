// The clipboard as the window system offers it: the text is handed to the
// display, which serves other clients; reading asks the display and the
// answer comes back later as a message, so nothing ever blocks on another
// client.
#include "winsys/internal.h"

namespace winsys {

void set_selection_text(Selection which, std::string utf8)
{
    State& s = state();
    if (s.display_gone)
        return;
    s.display->set_selection(which, std::move(utf8), s.last_timestamp);
}

void request_selection_text(HWND requestor, Selection which, size_t max_bytes)
{
    State& s = state();
    Window* top = top_level_of(find(requestor));
    if (!top || s.display_gone)
        return;
    s.selection_requestor[static_cast<int>(which)] = requestor;
    s.display->request_selection(which, top->top, max_bytes);
}

} // namespace winsys
