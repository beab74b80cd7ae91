// Runs things on a fresh headless display: either the whole program through
// the framework's entry, driven by a script of steps that run whenever the
// program would sleep, or window-system code pumped by hand.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "winsys/api.h"
#include "winsys/core/testing.h"
#include "winsys/headless/headless_display.h"

namespace testing_support {

using winsys::HeadlessDisplay;
using Step = std::function<void(HeadlessDisplay&)>;

struct ProgramResult {
    int exit_code = -1;
    std::vector<std::string> display_log;
    std::string stderr_text;
};

// Runs the program from its entry to its exit code. Each step runs when the
// program is idle; after the last one the display goes away, so a script
// that does not close the window ends with the program's lost-display path.
// A step that pushes no input and leaves no timer pending ends the session
// the same way: nothing could ever happen again.
ProgramResult run_program(std::vector<Step> steps, std::vector<std::string> args = {"velmora"},
                          std::function<void()> before_start = {});
// The same on a display at a scale from the start.
ProgramResult run_program_at_scale(double scale, std::vector<Step> steps);

// Keeps the display's record of the show commands its top-levels were given
// (TopLevel::show_commands, "show <id> <command>" in its log), from now on
// until the display is closed.
void record_show_commands(HeadlessDisplay&);

// Processes everything that is ready (messages, paints), without waiting.
void pump();

// A display for window-system tests; closed at the end of the test.
class HeadlessTest : public ::testing::Test {
public:
    std::vector<MSG> messages; // what the test top-level received

protected:
    void SetUp() override;
    void TearDown() override;
    HeadlessDisplay& display() { return *m_display; }
    // A visible, active top-level with a client area of the given size at
    // screen position 100,100, with a window procedure that records messages.
    HWND make_top_level(int client_width = 300, int client_height = 200);
    // Where a point of a window's client area is on the screen.
    POINT screen_point(HWND, int x, int y);

private:
    HeadlessDisplay* m_display = nullptr;
};

// A window's whole text, and an edit box's selection as EM_GETSEL gives it.
std::string window_text(HWND);
std::pair<DWORD, DWORD> edit_selection(HWND);

// Reads a pixel of a screenshot, as 0xRRGGBB.
std::uint32_t pixel_at(cairo_surface_t*, int x, int y);

} // namespace testing_support
