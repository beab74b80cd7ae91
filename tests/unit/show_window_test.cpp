// ShowWindow on the headless display: sequences of show commands on a fresh
// top-level, with what IsWindowVisible, IsIconic, IsZoomed and the activation
// answer after each command, what ShowWindow returned, and which WM_SIZE
// kinds the command brought. The answers are the classic system's.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/unit/headless_session.h"

using namespace testing_support;

// For the messages of failed checks.
void PrintTo(RECT const& r, std::ostream* os)
{
    *os << r.left << "," << r.top << "," << r.right << "," << r.bottom;
}

namespace {

// The command's value is the index, so the order must follow the SW_ values from SW_HIDE, 0, to
// SW_FORCEMINIMIZE, 11. SW_MAXIMIZE shares the value 3 with SW_SHOWMAXIMIZED and is printed under
// that name.
char const* const command_names[] = {
    "SW_HIDE",           "SW_SHOWNORMAL", "SW_SHOWMINIMIZED", "SW_SHOWMAXIMIZED",
    "SW_SHOWNOACTIVATE", "SW_SHOW",       "SW_MINIMIZE",      "SW_SHOWMINNOACTIVE",
    "SW_SHOWNA",         "SW_RESTORE",    "SW_SHOWDEFAULT",   "SW_FORCEMINIMIZE",
};

std::string command_name(int command)
{
    // The rows also try values outside the table: -1 and SW_FORCEMINIMIZE + 1, that is 12. They
    // are printed as numbers, since indexing with them would read beyond the array.
    if (command < SW_HIDE || command > SW_FORCEMINIMIZE)
        return std::to_string(command);
    return command_names[command];
}

// Short forms that keep the WM_SIZE column of the rows narrow.
constexpr WPARAM R = SIZE_RESTORED;
constexpr WPARAM MIN = SIZE_MINIMIZED;
constexpr WPARAM MAX = SIZE_MAXIMIZED;

// Where a top-level that is not minimised is: where it was created, or
// filling the screen.
enum class Place { created, screen, any };

// One command and all that must hold once it is done. The rows fill this by position, so the order
// of the fields is the order of the table's columns, and a field put in between would shift the
// values after it.
struct ShowStep {
    int command;
    BOOL returned; // the previous visibility, FALSE for a command out of range
    bool visible;
    // In the rows a minimised window is never zoomed as well, even when it was maximised before.
    // That it will come back maximised shows only in a later step.
    bool iconic;
    bool zoomed;
    // Whether this very window is the active one; false covers both another active window and
    // none.
    bool active;
    // The whole list is compared, so {} demands that no WM_SIZE came at all, and a repeated one
    // fails the step.
    std::vector<WPARAM> sizes; // the WM_SIZE kinds the command brought, in order
    // Steps that leave this out have no check of the rectangle, as with most that end minimised.
    Place place = Place::any;
};

// The steps of a row run in order on one window, each from the state the step before left. Moving
// or dropping a step therefore changes what the later ones must expect. Rows don't depend on each
// other, as each gets a window of its own.
struct Row {
    const char* name;
    std::vector<ShowStep> steps;
};

// clang-format off
const Row rows[] = {
    // command                 returned visible iconic zoomed active  WM_SIZE  place
    {"normal, minimize, show: SW_SHOW leaves it iconic", {
        {SW_SHOWNORMAL,          FALSE,   true,  false, false, true,  {},      Place::created},
        {SW_MINIMIZE,            TRUE,    true,  true,  false, false, {MIN}},
        {SW_SHOW,                TRUE,    true,  true,  false, false, {}},
    }},
    {"maximized, minimize, restore: back to maximised", {
        {SW_SHOWMAXIMIZED,       FALSE,   true,  false, true,  true,  {MAX},   Place::screen},
        {SW_MINIMIZE,            TRUE,    true,  true,  false, false, {MIN}},
        {SW_RESTORE,             TRUE,    true,  false, true,  true,  {MAX},   Place::screen},
    }},
    {"maximized, then SW_SHOWDEFAULT without start-up information: normal size", {
        {SW_SHOWMAXIMIZED,       FALSE,   true,  false, true,  true,  {MAX},   Place::screen},
        {SW_SHOWDEFAULT,         TRUE,    true,  false, false, true,  {R},     Place::created},
    }},
    {"SW_SHOWNORMAL brings a window minimised from maximised back maximised", {
        {SW_SHOWMAXIMIZED,       FALSE,   true,  false, true,  true,  {MAX}},
        {SW_SHOWMINIMIZED,       TRUE,    true,  true,  false, false, {MIN}},
        {SW_SHOWNORMAL,          TRUE,    true,  false, true,  true,  {MAX},   Place::screen},
        {SW_SHOWNORMAL,          TRUE,    true,  false, false, true,  {R},     Place::created},
    }},
    {"SW_SHOWNOACTIVATE restores to normal size without activating", {
        {SW_SHOWMAXIMIZED,       FALSE,   true,  false, true,  true,  {MAX}},
        {SW_MINIMIZE,            TRUE,    true,  true,  false, false, {MIN}},
        {SW_SHOWNOACTIVATE,      TRUE,    true,  false, false, false, {R},     Place::created},
        {SW_SHOWMAXIMIZED,       TRUE,    true,  false, true,  true,  {MAX},   Place::screen},
        {SW_SHOWNOACTIVATE,      TRUE,    true,  false, false, true,  {R},     Place::created},
    }},
    {"minimised from the start, restored to normal size", {
        {SW_SHOWMINIMIZED,       FALSE,   true,  true,  false, false, {MIN}},
        {SW_RESTORE,             TRUE,    true,  false, false, true,  {R},     Place::created},
        {SW_RESTORE,             TRUE,    true,  false, false, true,  {},      Place::created},
    }},
    {"SW_SHOWNA and SW_SHOWNOACTIVATE show without activating; SW_SHOW activates", {
        {SW_SHOWNA,              FALSE,   true,  false, false, false, {},      Place::created},
        {SW_SHOWNOACTIVATE,      TRUE,    true,  false, false, false, {},      Place::created},
        {SW_SHOW,                TRUE,    true,  false, false, true,  {},      Place::created},
    }},
    {"the minimising commands, shown or not, activated or not", {
        {SW_SHOWMINNOACTIVE,     FALSE,   true,  true,  false, false, {MIN}},
        {SW_SHOWNA,              TRUE,    true,  true,  false, false, {}},
        {SW_FORCEMINIMIZE,       TRUE,    true,  true,  false, false, {}},
        {SW_MAXIMIZE,            TRUE,    true,  false, true,  true,  {MAX},   Place::screen},
        {SW_FORCEMINIMIZE,       TRUE,    true,  true,  false, false, {MIN}},
        {SW_SHOWMAXIMIZED,       TRUE,    true,  false, true,  true,  {MAX},   Place::screen},
    }},
    {"hiding keeps the state, and showing brings it back as it was", {
        {SW_SHOWMAXIMIZED,       FALSE,   true,  false, true,  true,  {MAX}},
        {SW_HIDE,                TRUE,    false, false, true,  false, {},      Place::screen},
        {SW_HIDE,                FALSE,   false, false, true,  false, {}},
        {SW_SHOW,                FALSE,   true,  false, true,  true,  {},      Place::screen},
    }},
    {"a hidden window minimised from maximised still comes back maximised", {
        {SW_SHOWMAXIMIZED,       FALSE,   true,  false, true,  true,  {MAX}},
        {SW_HIDE,                TRUE,    false, false, true,  false, {}},
        {SW_MINIMIZE,            FALSE,   true,  true,  false, false, {MIN}},
        {SW_RESTORE,             TRUE,    true,  false, true,  true,  {MAX},   Place::screen},
    }},
    {"asking for the state it is in changes nothing", {
        {SW_SHOWNORMAL,          FALSE,   true,  false, false, true,  {}},
        {SW_RESTORE,             TRUE,    true,  false, false, true,  {},      Place::created},
        {SW_SHOWMAXIMIZED,       TRUE,    true,  false, true,  true,  {MAX}},
        {SW_MAXIMIZE,            TRUE,    true,  false, true,  true,  {},      Place::screen},
    }},
    {"commands out of range are refused and change nothing", {
        {SW_FORCEMINIMIZE + 1,   FALSE,   false, false, false, false, {}},
        {SW_SHOWMAXIMIZED,       FALSE,   true,  false, true,  true,  {MAX}},
        {-1,                     FALSE,   true,  false, true,  true,  {},      Place::screen},
    }},
};
// clang-format on

class ShowWindowTest : public HeadlessTest {
protected:
    // A top-level created but not shown, with its creation's messages gone.
    HWND make_hidden()
    {
        // The style has no WS_VISIBLE, so the window starts hidden and the first command of a row
        // returns FALSE. The call takes a size, not edges: 440 - 40 gives a width of 400, and 350
        // - 50 a height of 300.
        HWND hwnd =
            CreateWindowEx(0, "TestTop", "Test", WS_OVERLAPPEDWINDOW, created.left, created.top,
                           created.width(), created.height(), nullptr, nullptr, nullptr, nullptr);
        // Pumping comes before clearing: a message of the creation that is still queued would
        // otherwise be counted with the first command.
        pump();
        messages.clear();
        return hwnd;
    }

    // Picks the WM_SIZE kinds for one window out of the fixture's record, in the order they came.
    // The record reaches back to the last clear, so the caller has to empty it before the command
    // it wants to look at.
    std::vector<WPARAM> sizes_sent(HWND hwnd) const
    {
        std::vector<WPARAM> kinds;
        for (MSG const& m : messages)
            if (m.hwnd == hwnd && m.message == WM_SIZE)
                kinds.push_back(m.wParam);
        return kinds;
    }

    // None of the four edges equals the screen's 0, 0, 1024, 768, so a window left at its created
    // place can't pass for one that fills the screen.
    static constexpr RECT created{40, 50, 440, 350};
};

} // namespace

TEST_F(ShowWindowTest, CommandSequencesGiveTheClassicAnswers)
{
    // The third row needs this: with a value inherited from the environment, SW_SHOWDEFAULT could
    // maximise or minimise instead of giving the normal size.
    unsetenv("WINSYS_SHOW"); // no start-up information
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        HWND hwnd = make_hidden();
        int n = 0;
        for (ShowStep const& step : row.steps) {
            SCOPED_TRACE("step " + std::to_string(++n) + ": " + command_name(step.command));
            // The result is the visibility before the command, not its success: SW_HIDE on a
            // visible window returns TRUE, and a second SW_HIDE returns FALSE.
            EXPECT_EQ(ShowWindow(hwnd, step.command), step.returned);
            // Lets queued messages arrive before the state and the record are read.
            pump();
            EXPECT_EQ(IsWindowVisible(hwnd), step.visible);
            EXPECT_EQ(IsIconic(hwnd), step.iconic);
            EXPECT_EQ(IsZoomed(hwnd), step.zoomed);
            EXPECT_EQ(GetActiveWindow() == hwnd, step.active);
            EXPECT_EQ(sizes_sent(hwnd), step.sizes);
            RECT r;
            GetWindowRect(hwnd, &r);
            if (step.place == Place::created) {
                EXPECT_EQ(r, created);
            } else if (step.place == Place::screen) {
                // This holds for a hidden window too: after SW_SHOWMAXIMIZED and SW_HIDE the
                // rectangle is still the whole screen.
                EXPECT_EQ(r, (RECT{0, 0, 1024, 768}));
            }
            // Each step answers only for its own messages. In the first row SW_MINIMIZE brings
            // MIN; left in the record, it would fail the SW_SHOW after it, which expects none.
            messages.clear();
        }
        // The window goes before the next row makes its own, so that no earlier one is left to
        // take part in the activation.
        DestroyWindow(hwnd);
        pump();
    }
}

// The same command is given each time and only WINSYS_SHOW changes, so a difference in the result
// comes from the variable alone.
TEST_F(ShowWindowTest, SW_SHOWDEFAULTMeansTheStartUpShowState)
{
    // The value may be a name or a number: "7" is SW_SHOWMINNOACTIVE, hence iconic. A window that
    // is neither zoomed nor iconic has its normal size.
    struct Case {
        const char* value;
        bool zoomed;
        bool iconic;
    } const cases[] = {
        {"maximized", true, false},
        {"7", false, true},
        {"default", false, false},
        {"sideways", false, false}, // not a show state: as if there were none
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.value);
        // The last argument, 1, lets each case overwrite the value of the one before.
        setenv("WINSYS_SHOW", c.value, 1);
        HWND hwnd = make_hidden();
        ShowWindow(hwnd, SW_SHOWDEFAULT);
        pump();
        EXPECT_TRUE(IsWindowVisible(hwnd));
        EXPECT_EQ(IsZoomed(hwnd), c.zoomed);
        EXPECT_EQ(IsIconic(hwnd), c.iconic);
        DestroyWindow(hwnd);
        pump();
    }
    // The environment belongs to the whole process, so a value left here would reach the tests
    // that run later.
    unsetenv("WINSYS_SHOW");
}

TEST_F(ShowWindowTest, HidingOrMinimisingTheActiveWindowActivatesTheOneBefore)
{
    // Made before the second window, so there is an earlier one for the activation to go back to.
    HWND first = make_top_level();
    HWND second = make_hidden();
    for (int command :
         {SW_MINIMIZE, SW_SHOWMINIMIZED, SW_SHOWMINNOACTIVE, SW_FORCEMINIMIZE, SW_HIDE}) {
        SCOPED_TRACE(command_name(command));
        // Undoes the command of the round before: the second window is minimised by then, or
        // hidden in the first round, and this shows it at normal size and activates it.
        ShowWindow(second, SW_SHOWNORMAL);
        pump();
        // An ASSERT, because with the second window not active the check after the command could
        // pass without the activation having moved.
        ASSERT_EQ(GetActiveWindow(), second);
        ShowWindow(second, command);
        pump();
        EXPECT_EQ(GetActiveWindow(), first);
    }
    // Neither minimising another window nor showing it without activation
    // takes the activation from the active one.
    ShowWindow(second, SW_SHOWMINNOACTIVE);
    // The loop ended with SW_HIDE, so the second window goes from hidden to minimised here while
    // the first one is active.
    pump();
    EXPECT_EQ(GetActiveWindow(), first);
    ShowWindow(second, SW_SHOWNOACTIVATE);
    pump();
    EXPECT_EQ(GetActiveWindow(), first);
    // Shows that SW_SHOWNOACTIVATE did restore the window; a command that did nothing would also
    // have left the first one active.
    EXPECT_FALSE(IsIconic(second));
}
