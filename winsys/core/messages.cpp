// The message queue and delivery: sent messages call the window procedure at
// once, posted ones wait in the queue. GetMessage runs work other threads
// posted, then takes posted messages, then the quit message, then paints what
// is invalid, then timers, then the work kept for when it is idle, and only
// then sleeps in the display until input, a watched fd, a wake-up or the next
// deadline.
#include <glib.h>

#include <cstring>

#include "winsys/core/internal.h"

namespace winsys {

LRESULT deliver(Window* w, UINT msg, WPARAM wp, LPARAM lp)
{
    State& s = state();
    if (s.observer)
        s.observer(w->handle, msg, wp, lp);
    return w->proc(w->handle, msg, wp, lp);
}

void post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    State& s = state();
    MSG m;
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wp;
    m.lParam = lp;
    m.time = s.last_timestamp;
    m.pt = s.pointer;
    s.posted.push_back(m);
}

void post_chars(HWND hwnd, std::string const& text, UINT message, LPARAM lp)
{
    // The text comes from the display, which hands over valid UTF-8.
    for (const char* p = text.c_str(); *p; p = g_utf8_next_char(p))
        post(hwnd, message, g_utf8_get_char(p), lp);
}

void set_message_observer(MessageObserver observer)
{
    state().observer = std::move(observer);
}

// Takes what the display has without waiting, or waits until the deadline
// when nothing else is to be done. Returns false once the display is gone;
// got_event says whether an event was handled.
static bool pump_display(std::optional<TimePoint> deadline, bool* got_event = nullptr)
{
    State& s = state();
    if (s.display_gone)
        return false;
    DisplayEvent e;
    switch (s.display->wait_event(e, deadline)) {
    case Display::Wait::event:
        if (got_event)
            *got_event = true;
        handle_display_event(e);
        return !s.display_gone || !s.posted.empty();
    case Display::Wait::timeout:
        return true;
    case Display::Wait::gone:
        s.display_gone = true;
        return false;
    }
    return true;
}

// One step of the loop; fills msg and returns true when a message is ready.
static bool next_message(MSG* msg, bool wait, bool& gone)
{
    State& s = state();
    gone = false;
    for (;;) {
        // Work from other threads first, as it may have waited longest.
        run_posted_work();
        if (!s.posted.empty()) {
            *msg = s.posted.front();
            s.posted.pop_front();
            return true;
        }
        if (s.quit_code) {
            *msg = MSG{};
            msg->message = WM_QUIT;
            msg->wParam = static_cast<WPARAM>(*s.quit_code);
            s.quit_code.reset();
            return true;
        }
        if (s.display_gone) {
            gone = true;
            return false;
        }
        // Keys that waited for the key holder's answer come before newer input.
        if (deliver_answered_keys())
            continue;
        // Input that has already arrived comes before painting, so that a
        // burst of typing paints once; all of it, even events that post
        // nothing, so that PeekMessage leaves no ready input behind.
        bool got_event = false;
        if (!pump_display(s.display->now(), &got_event)) {
            if (s.display_gone && s.posted.empty()) {
                gone = true;
                return false;
            }
            continue;
        }
        if (!s.posted.empty() || got_event)
            continue;
        if (paint_pending()) {
            paint_all_pending();
            continue;
        }
        // The caret's blink is no message: it only marks the caret for
        // painting, which must happen before the sleep below.
        post_due_timers();
        if (!s.posted.empty() || paint_pending())
            continue;
        // Work posted meanwhile: the look at the display above may have
        // taken its wake-up, so the sleep below would not end for it.
        if (run_posted_work())
            continue;
        // Nothing else to do: what was kept for this moment runs now, and
        // the loop looks again at what it made ready before it sleeps.
        if (run_idle_work())
            continue;
        if (!wait)
            return false;
        pump_display(next_deadline());
    }
}

} // namespace winsys

using namespace winsys;

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    Window* w = find(hwnd);
    return w ? deliver(w, msg, wp, lp) : 0;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (hwnd && !find(hwnd))
        return FALSE;
    post(hwnd, msg, wp, lp);
    return TRUE;
}

void PostQuitMessage(int exit_code)
{
    State& s = state();
    if (s.observer)
        s.observer(nullptr, WM_QUIT, static_cast<WPARAM>(exit_code), 0);
    s.quit_code = exit_code;
}

BOOL GetMessage(MSG* msg, HWND, UINT, UINT)
{
    if (!msg || !has_state() || !state().display)
        return -1;
    bool gone = false;
    if (!next_message(msg, true, gone))
        return -1;
    return msg->message == WM_QUIT ? 0 : 1;
}

BOOL PeekMessage(MSG* msg, HWND, UINT, UINT, UINT)
{
    if (!msg || !has_state() || !state().display)
        return FALSE;
    bool gone = false;
    return next_message(msg, false, gone) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    State& s = state();
    unsigned serial = static_cast<unsigned>((msg->lParam >> 16) & 0xff);
    std::string text = std::move(s.key_text[serial]);
    s.key_text[serial].clear();
    if (text.empty())
        return FALSE;
    post_chars(msg->hwnd, text, msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR,
               msg->lParam & 0xffff);
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg)
        return 0;
    State& s = state();
    MSG saved = s.current;
    s.current = *msg;
    LRESULT r = 0;
    if (Window* w = find(msg->hwnd)) {
        r = deliver(w, msg->message, msg->wParam, msg->lParam);
    }
    s.current = saved;
    return r;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    return proc ? proc(hwnd, msg, wp, lp) : DefWindowProc(hwnd, msg, wp, lp);
}

DWORD GetMessageTime()
{
    return state().current.time;
}

POINT GetMessagePos()
{
    return state().current.pt;
}
