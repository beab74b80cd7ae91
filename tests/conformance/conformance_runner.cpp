// One run of a case: a hidden top-level, the steps in order, and after each
// one the answers of IsWindowVisible, IsIconic, IsZoomed, GetActiveWindow,
// GetWindowRect, GetClientRect and the messages the window got.
#include "tests/conformance/conformance_runner.h"

#include <optional>

#include "tests/conformance/conformance_answers.h"

namespace conformance {

namespace {

// Plays one case from the table against real windows. run_case creates the main window, act
// performs each step, pump_until runs the message loop until the answers settle, and answers puts
// the window's state into one line of words. The window procedure and the loop share a Run on
// run_case's stack through g_run, so only one case can run at a time. A step that misses its
// answers does not stop the case: got and want are both written out. The steps end early only when
// the message loop itself has ended.
constexpr size_t paste_limit = size_t(1) << 20;

constexpr UINT_PTR quiet_timer = 1;
constexpr UINT_PTR deadline_timer = 2;
// Nothing for this long after the answers are right: the window manager is done.
constexpr UINT quiet_ms = 200;
// A window manager that has not answered by then will not.
constexpr UINT deadline_ms = 5000;
constexpr char const* class_name = "ConformanceTop";
// Popups have a background of their own, so that a screenshot tells them
// from the window beneath.
constexpr char const* popup_class_name = "ConformancePopup";

struct Run {
    HWND main = nullptr;
    HWND popup = nullptr;
    // The wParam of the main window's latest WM_SIZE. One sent while CreateWindowEx is still
    // running is not kept, because main is null until that call returns.
    std::optional<WPARAM> last_size;
    // Empty means no reply to a paste has come yet; a reply that carried no text is stored as
    // "none".
    std::optional<std::string> pasted;
    std::optional<int> quit;
    bool display_gone = false;
    bool activity = false; // a message came since the quiet timer last fired
    bool escape = false;   // Escape was pressed
};

Run* g_run = nullptr;

LRESULT window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    Run& r = *g_run;
    // Messages to the popup count as well. The two timers of pump_until do not, since it takes
    // them out of the loop before dispatch.
    r.activity = true;
    switch (msg) {
    case WM_SIZE:
        if (hwnd == r.main)
            r.last_size = wp;
        break;
    case WM_CLIPBOARDTEXT:
        r.pasted = LOWORD(wp) ? answer_text(*reinterpret_cast<std::string const*>(lp)) : "none";
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (wp == VK_ESCAPE)
            r.escape = true;
        break;
    case WM_DESTROY:
        // The popup must not end the loop: a case can destroy it and make another.
        if (hwnd == r.main)
            PostQuitMessage(0);
        break;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

std::string rect_words(RECT r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

std::string size_words(RECT r)
{
    return std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

std::string size_name(std::optional<WPARAM> kind)
{
    if (!kind)
        return "none";
    return *kind == SIZE_MINIMIZED   ? "minimized"
           : *kind == SIZE_MAXIMIZED ? "maximized"
                                     : "restored";
}

std::string answers(Run const& r)
{
    // With the main window gone there is nothing left to measure, so the line shrinks to, for
    // example, "window=gone quit=0".
    if (!IsWindow(r.main)) {
        std::string a = "window=gone";
        if (r.quit)
            a += " quit=" + std::to_string(*r.quit);
        return a;
    }
    RECT outer, client;
    GetWindowRect(r.main, &outer);
    GetClientRect(r.main, &client);
    POINT origin{0, 0};
    ClientToScreen(r.main, &origin);
    // A client rectangle starts at 0,0, so its right and bottom are the width and height. An
    // origin of 30,50 and a client area of 285x200 give content=30,50,315,250.
    RECT content{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    auto flag = [](bool b) { return b ? "1" : "0"; };
    std::string a = std::string("window=open") + " visible=" + flag(IsWindowVisible(r.main)) +
                    " iconic=" + flag(IsIconic(r.main)) + " zoomed=" + flag(IsZoomed(r.main)) +
                    " active=" + flag(GetActiveWindow() == r.main) + " outer=" + rect_words(outer) +
                    " outer_size=" + size_words(outer) + " content=" + rect_words(content) +
                    " size=" + size_name(r.last_size);
    if (r.popup && IsWindow(r.popup)) {
        RECT p;
        GetWindowRect(r.popup, &p);
        a += " popup=" + rect_words(p) + " popup_size=" + size_words(p);
    }
    if (r.pasted)
        a += " pasted=" + *r.pasted;
    return a;
}

// Pumps until done() and a quiet moment, or until the deadline. False once
// the loop has ended: the quit message came, or the display went away.
bool pump_until(Run& r, std::function<bool()> const& done)
{
    // Both timers hang on the main window. Once it is gone, only a quit message or a failing
    // GetMessage ends this loop.
    if (IsWindow(r.main)) {
        SetTimer(r.main, deadline_timer, deadline_ms, nullptr);
        SetTimer(r.main, quiet_timer, quiet_ms, nullptr);
    }
    r.activity = false;
    bool running = true;
    MSG msg;
    for (;;) {
        BOOL got = GetMessage(&msg, nullptr, 0, 0);
        // GetMessage gives 0 for the quit message, whose wParam is the exit code, and a negative
        // value on failure.
        if (got <= 0) {
            if (got == 0)
                r.quit = static_cast<int>(msg.wParam);
            else
                r.display_gone = true;
            running = false;
            break;
        }
        if (msg.message == WM_TIMER && msg.hwnd == r.main && msg.wParam == quiet_timer) {
            // The quiet timer repeats, and a message only spoils the period it falls in: one at
            // 150 ms makes the tick at 200 ms clear the flag, and the tick at 400 ms can then end
            // the wait. done() is asked only after a quiet period.
            if (!r.activity && done())
                break;
            r.activity = false;
            continue;
        }
        // Running out of time still returns true, so the case goes on with its next step.
        if (msg.message == WM_TIMER && msg.hwnd == r.main && msg.wParam == deadline_timer)
            break;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    KillTimer(r.main, quiet_timer);
    KillTimer(r.main, deadline_timer);
    return running;
}

void act(Run& r, Step const& step, Hooks const& hooks)
{
    switch (step.action) {
    case Action::show:
        ShowWindow(r.main, step.command);
        break;
    case Action::move:
        MoveWindow(r.main, step.rect.left, step.rect.top, step.rect.width(), step.rect.height(),
                   TRUE);
        break;
    case Action::popup:
        if (r.popup)
            DestroyWindow(r.popup);
        r.popup = CreateWindowEx(0, popup_class_name, "Conformance popup", WS_POPUP, step.rect.left,
                                 step.rect.top, step.rect.width(), step.rect.height(), r.main,
                                 nullptr, nullptr, nullptr);
        // Shown without being activated, so that the popup does not itself change the active=
        // answer.
        ShowWindow(r.popup, SW_SHOWNA);
        break;
    case Action::copy:
        winsys::set_selection_text(step.selection, step.text);
        break;
    case Action::paste:
        // Clears the previous paste, whose text could otherwise meet this step's answers before
        // the new reply arrives.
        r.pasted.reset();
        // As much as the largest case offers, so that no case is cut.
        winsys::request_selection_text(r.main, step.selection, paste_limit);
        break;
    default:
        if (hooks.external)
            hooks.external(step);
        break;
    }
}

} // namespace

int run_case(std::string const& name, Hooks const& hooks)
{
    Case const* c = find_case(name);
    if (!c)
        return 2;
    Run r;
    // Has to come before CreateWindowEx, which already sends messages to window_proc, and that
    // uses g_run without a check.
    g_run = &r;
    WNDCLASS wc;
    wc.lpfnWndProc = window_proc;
    wc.hCursor = IDC_ARROW;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = class_name;
    RegisterClass(&wc);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1);
    wc.lpszClassName = popup_class_name;
    RegisterClass(&wc);
    hooks.out("case " + c->name);
    r.main = CreateWindowEx(0, class_name, "Conformance", WS_OVERLAPPEDWINDOW, 25, 25, 285, 230,
                            nullptr, nullptr, nullptr, nullptr);
    // Lets the messages of creation die down before the first step. If the window could not be
    // made, no step runs and the exit code is 1.
    bool running = r.main && pump_until(r, [] { return true; });
    int n = 0;
    for (Step const& step : c->steps) {
        if (!running)
            break;
        hooks.out("step " + std::to_string(++n) + " " + describe(step));
        act(r, step, hooks);
        std::string want = want_on(step, hooks.display);
        // The answers are taken afresh at each quiet tick, so a late change by the window manager
        // is still seen.
        running = pump_until(r, [&] { return meets(answers(r), want); });
        std::string got = answers(r);
        hooks.out("got " + got);
        for (Difference const& d : differences_on(step, hooks.display))
            hooks.out(std::string("differs ") + why_name(d.why) + " " + d.want);
        hooks.out("want " + want);
        if (hooks.look)
            hooks.look(step, got);
        if (running && step.action == Action::copy && hooks.serve_copies) {
            // Forgets an Escape from earlier steps, which would end the serving at the first quiet
            // tick.
            r.escape = false;
            running = pump_until(r, [&] { return r.escape; });
        }
    }
    if (running) {
        // The case is over: the window goes as a program's would.
        if (r.popup)
            DestroyWindow(r.popup);
        DestroyWindow(r.main);
        // done() never holds here: the loop is meant to run on to the quit message that WM_DESTROY
        // posts, which sets the exit code.
        pump_until(r, [] { return false; });
    }
    int code = r.quit ? *r.quit : 1;
    hooks.out("end exit=" + std::to_string(code));
    // The Run is about to leave the stack, so the pointer must not outlive it.
    g_run = nullptr;
    return code;
}

} // namespace conformance
