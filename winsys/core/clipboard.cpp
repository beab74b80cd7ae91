// The clipboard as the window system offers it: the text is handed to the
// display, which serves other clients; reading asks the display and the
// answer comes back later as a message, so nothing ever blocks on another
// client. What we offer ourselves is also kept here, until another client
// takes the selection: a paste of our own text needs no trip through the
// display, and once it is lost nothing of ours is offered again.
#include "winsys/core/internal.h"
#include "winsys/text/text_codec.h"

namespace winsys {

namespace {

int index_of(Selection which)
{
    return static_cast<int>(which);
}

} // namespace

void set_selection_text(Selection which, std::string utf8)
{
    State& s = state();
    if (s.display_gone)
        return;
    s.offered_selection[index_of(which)] = utf8;
    s.display->set_selection(which, std::move(utf8), s.last_timestamp);
}

void request_selection_text(HWND requestor, Selection which, size_t max_bytes)
{
    State& s = state();
    Window* top = top_level_of(find(requestor));
    if (!top || s.display_gone)
        return;
    int i = index_of(which);
    if (auto const& ours = s.offered_selection[i]) {
        // Answered as any other answer is, later, and an answer the display
        // may still give to an earlier request no longer counts.
        s.selection_requestor.erase(i);
        s.selection_answer[i] = ours->substr(0, utf8_prefix(*ours, max_bytes));
        post(requestor, WM_CLIPBOARDTEXT, MAKEWPARAM(1, static_cast<WORD>(which)),
             reinterpret_cast<LPARAM>(&s.selection_answer[i]));
        return;
    }
    s.selection_requestor[i] = requestor;
    s.display->request_selection(which, top->top, max_bytes);
}

void selection_arrived(Selection which, bool ok, std::string const& utf8)
{
    State& s = state();
    auto it = s.selection_requestor.find(index_of(which));
    if (it == s.selection_requestor.end())
        return;
    HWND requestor = it->second;
    s.selection_requestor.erase(it);
    // The text is handed over in place: a huge clipboard is not copied again.
    SendMessage(requestor, WM_CLIPBOARDTEXT, MAKEWPARAM(ok ? 1 : 0, static_cast<WORD>(which)),
                reinterpret_cast<LPARAM>(&utf8));
}

void forget_selection(Selection which)
{
    state().offered_selection[index_of(which)].reset();
}

} // namespace winsys
