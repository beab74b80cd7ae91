// A huge paste into the edit box, on the headless display: the time from the
// request to the text being in the box, and the peak memory it costs beyond
// what was resident before (the other client's clipboard is already there).
// Usage: paste_bench [MEGABYTES] (default 100). Prints one line per case.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "winsys/api.h"
#include "winsys/core/testing.h"
#include "winsys/headless/headless_display.h"

namespace {

using winsys::HeadlessDisplay;

// The field name must include its colon, since the number is read from right after it: for "VmRSS:
// 5120 kB" atol skips the blanks, stops at the unit and gives 5120. No line starting with the
// field gives -1.
long status_kb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::string(field).size());
    return -1;
}

// Resets the peak resident size to the current one (Linux 4.0 and later).
void reset_peak()
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // reset is done before the caller goes on.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Handles what is queued and returns once the queue is empty, where a GetMessage loop would block.
void pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

struct Result {
    double ms;
    long peak_kb;
    size_t kept;
};

// A fresh session with an edit box the size of the program's, focused.
struct Session {
    // Not owned: the constructor hands the display to install_display, and this pointer is for use
    // only until close_display in the destructor.
    HeadlessDisplay* display;
    HWND edit;

    Session()
    {
        auto d = std::make_unique<HeadlessDisplay>();
        display = d.get();
        winsys::install_display(std::move(d));
        WNDCLASS wc;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "BenchTop";
        RegisterClass(&wc);
        HWND top = CreateWindowEx(0, "BenchTop", "bench", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                                  nullptr, nullptr, nullptr, nullptr);
        ShowWindow(top, SW_SHOWNORMAL);
        edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 25, 25, 225, 30,
                              top, nullptr, nullptr, nullptr);
        // Messages from creating and showing the windows are worked off here, so they don't fall
        // into the timed part.
        pump();
        SetFocus(edit);
        pump();
    }
    ~Session() { winsys::close_display(); }
};

// Only act is timed. What prepare allocates is resident before the baseline is read, so it doesn't
// count towards the peak.
Result measure(std::function<void(Session&)> prepare, std::function<void(Session&)> act)
{
    Session s;
    prepare(s);
    // Must follow prepare and precede act: VmHWM never falls by itself, so an earlier run's peak
    // would otherwise be reported for this one.
    reset_peak();
    long before = status_kb("VmRSS:");
    auto t0 = std::chrono::steady_clock::now();
    act(s);
    auto t1 = std::chrono::steady_clock::now();
    long peak = status_kb("VmHWM:");
    return {std::chrono::duration<double, std::milli>(t1 - t0).count(), peak - before,
            static_cast<size_t>(GetWindowTextLength(s.edit))};
}

// Appends whole units only, so no multi-byte character is cut. The 45-byte sentence fills
// 104857560 of 104857600 bytes.
std::string repeated(std::string const& unit, size_t bytes)
{
    std::string s;
    s.reserve(bytes);
    while (s.size() + unit.size() <= bytes)
        s += unit;
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    size_t mb = argc > 1 ? static_cast<size_t>(std::atol(argv[1])) : 100;
    size_t bytes = mb << 20;
    struct Case {
        const char* name;
        std::function<std::string()> text;
        bool through_display; // Ctrl+V and the display's answer, or EM_REPLACESEL
    };
    // The texts are built on demand, one per run, so the cases don't all sit in memory together.
    std::vector<Case> const cases = {
        {"prose, Ctrl+V through the display",
         [&] { return repeated("The quick brown fox jumps over the lazy dog. ", bytes); }, true},
        {"prose, EM_REPLACESEL (the edit box alone)",
         [&] { return repeated("The quick brown fox jumps over the lazy dog. ", bytes); }, false},
        {"combining marks (no width), Ctrl+V", [&] { return "e" + repeated("\xCC\x81", bytes); },
         true},
        {"control characters, then text, Ctrl+V",
         [&] { return std::string(bytes - 16, '\x01') + "text at the end"; }, true},
    };
    // Odd, so that the sorted results have a middle one: index 2 of 5.
    constexpr int runs = 5;
    std::printf("%zu MB pastes, %d runs each\n%-45s %10s %12s %8s\n", mb, runs, "case", "median ms",
                "peak +MB", "kept B");
    for (Case const& c : cases) {
        std::vector<Result> results;
        for (int i = 0; i < runs; ++i) {
            // Made anew for each run because the clipboard case moves it away, and before measure,
            // so building it is not timed.
            std::string text = c.text();
            if (c.through_display)
                results.push_back(measure(
                    [&](Session& s) {
                        s.display->set_foreign_selection(winsys::Selection::clipboard,
                                                         std::move(text));
                    },
                    [](Session& s) {
                        s.display->key('V', {}, winsys::mod_control);
                        pump();
                    }));
            else
                results.push_back(measure([](Session&) {},
                                          [&](Session& s) {
                                              // SendMessage returns once the box has handled the
                                              // message, so no pump is needed.
                                              SendMessage(s.edit, EM_REPLACESEL, TRUE,
                                                          reinterpret_cast<LPARAM>(text.c_str()));
                                          }));
        }
        std::sort(results.begin(), results.end(),
                  [](Result const& a, Result const& b) { return a.ms < b.ms; });
        // The time and kept length come from the median run, but the peak is the largest of all
        // runs.
        Result const& m = results[runs / 2];
        long peak = 0;
        for (Result const& r : results)
            peak = std::max(peak, r.peak_kb);
        std::printf("%-45s %10.1f %12.1f %8zu\n", c.name, m.ms, peak / 1024.0, m.kept);
    }
    return 0;
}
