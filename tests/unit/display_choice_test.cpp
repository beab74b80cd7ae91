// Choosing the display: a table of made-up rows shows the rules (the named one
// or the first that opens, never a named-only one unasked, one line that says
// what was tried), and the build's own table is checked through open_display
// with the environment a user would set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "winsys/api.h"
#include "winsys/core/display_choice.h"
#include "winsys/core/testing.h"
#include "winsys/headless/headless_display.h"

namespace {

using winsys::Display;
using winsys::DisplayChoice;

// The openers below append here, so a test can check which rows were tried and in what order. It
// is shared by the whole program, so a test that reads it has to clear it first.
std::vector<std::string> g_opened; // which rows' open functions ran, in order

// An open function's only parameter is the reason for a failure, so the row's name comes in as a
// template argument. That gives each row its own function, which can log itself under that name.
template <const char* name> std::unique_ptr<Display> opens(std::string&)
{
    g_opened.push_back(name);
    return std::make_unique<winsys::HeadlessDisplay>();
}

// The reason ends in the row's own name, so a joined message such as "wayland: ... for wayland;
// x11: ... for x11" shows that each reason stands beside the row it came from.
template <const char* name> std::unique_ptr<Display> fails(std::string& reason)
{
    g_opened.push_back(name);
    reason = std::string("cannot open display \":5\" for ") + name;
    return nullptr;
}

// Leaves the reason untouched, so the text "cannot be opened" that the table expects has to come
// from choose_display itself.
std::unique_ptr<Display> fails_silently(std::string&)
{
    g_opened.push_back("mute");
    return nullptr;
}

// The two announced functions are fixed answers to whether the session announces a row's server.
// They record nothing in g_opened, which therefore lists open attempts alone.
bool announced_yes()
{
    return true;
}

bool announced_no()
{
    return false;
}

// Named arrays at namespace scope, because a string literal cannot be a template argument of type
// const char*.
constexpr char x11[] = "x11";
constexpr char wayland[] = "wayland";
constexpr char memory[] = "headless";

TEST(DisplayChoice, TheNamedOneOrTheFirstThatOpensWithOneLineOnWhatWasTried)
{
    // The third member, true on the headless rows, marks a row as named-only: it is passed over
    // when no name is wanted, even after every other row has failed.
    const DisplayChoice both_fail[] = {
        {"wayland", fails<wayland>}, {"x11", fails<x11>}, {"headless", opens<memory>, true}};
    const DisplayChoice second_opens[] = {
        {"wayland", fails<wayland>}, {"x11", opens<x11>}, {"headless", opens<memory>, true}};
    const DisplayChoice named_only[] = {{"headless", opens<memory>, true}};
    const DisplayChoice mute[] = {{"mute", fails_silently}};
    // The fourth member is asked when no name is wanted. Here wayland would open, yet an unset
    // choice goes straight to x11 and fails, while naming wayland opens it in spite of the answer.
    const DisplayChoice unannounced[] = {{"wayland", opens<wayland>, false, announced_no},
                                         {"x11", fails<x11>}};
    const DisplayChoice announced[] = {{"wayland", opens<wayland>, false, announced_yes},
                                       {"x11", opens<x11>}};
    struct Row {
        const char* name;
        // A view of one of the arrays above, which live until the end of the test.
        std::span<DisplayChoice const> table;
        const char* wanted;
        std::vector<std::string> opened; // the open functions that ran
        bool display;
        const char* error; // when there is no display
    } const rows[] = {
        {"unset: the first that opens wins, later rows are not tried",
         second_opens,
         "",
         {"wayland", "x11"},
         true,
         ""},
        {"unset: every failure named, the named-only row never tried",
         both_fail,
         "",
         {"wayland", "x11"},
         false,
         "no display: wayland: cannot open display \":5\" for wayland; x11: cannot open display "
         "\":5\" for x11"},
        {"unset: nothing may be tried unasked",
         named_only,
         "",
         {},
         false,
         "no display: none is tried unless WINSYS_DISPLAY names one (known: headless)"},
        {"named: only that one is tried", second_opens, "headless", {"headless"}, true, ""},
        {"named in another case", second_opens, "X11", {"x11"}, true, ""},
        {"named and failing: no other is tried",
         both_fail,
         "x11",
         {"x11"},
         false,
         "no display: x11: cannot open display \":5\" for x11"},
        {"named but unknown: the known ones listed",
         both_fail,
         "x1",
         {},
         false,
         "WINSYS_DISPLAY names no display: \"x1\" (known: wayland, x11, headless)"},
        {"unknown and unprintable, kept on one short line",
         named_only,
         "a\nb\tcccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc",
         {},
         false,
         "WINSYS_DISPLAY names no display: "
         "\"a\\nb\\tcccccccccccccccccccccccccccccccccccccccccccccccccccccccccc...\" "
         "(known: headless)"},
        {"unset: a row whose server the session does not announce is passed over, unnamed",
         unannounced,
         "",
         {"x11"},
         false,
         "no display: x11: cannot open display \":5\" for x11"},
        {"unset: an announced one is tried in its place", announced, "", {"wayland"}, true, ""},
        {"named: tried though unannounced", unannounced, "wayland", {"wayland"}, true, ""},
        {"a failure without a reason still says which",
         mute,
         "",
         {"mute"},
         false,
         "no display: mute: cannot be opened"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        // Without this the names from earlier rows would stay in front of this row's own.
        g_opened.clear();
        std::string error;
        auto display = winsys::choose_display(row.table, row.wanted, error);
        EXPECT_EQ(g_opened, row.opened);
        EXPECT_EQ(display != nullptr, row.display);
        // The error is compared only on failure. A row such as second_opens succeeds after wayland
        // has already given a reason, and what the string then holds is left open.
        if (!row.display) {
            EXPECT_EQ(error, row.error);
        }
    }
}

// The environment for one case, put back afterwards.
class Environment {
public:
    // Saves the present value before changing it; a null value unsets the variable.
    void set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        // The old value is copied into a string, since the pointer from getenv may not survive the
        // setenv or unsetenv that follows.
        m_saved.push_back({name, old ? old : "", old != nullptr});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Environment()
    {
        // Newest first, because a variable may be set twice. With WINSYS_DISPLAY set to "headless"
        // and then "sideways", the saved values are the user's and "headless"; undoing them
        // backwards ends on the user's.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            if (it->was_set)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
    }

private:
    struct Saved {
        std::string name, value;
        // Tells a variable that was unset from one that was set but empty, as both are saved with
        // an empty value.
        bool was_set;
    };
    std::vector<Saved> m_saved;
};

TEST(DisplayChoice, TheBuildsTableThroughTheEnvironment)
{
    struct Row {
        const char* name;
        const char* winsys_display; // null: unset
        bool opens;
        // Null stands for unset_error, whose text depends on which displays are built in.
        const char* error;
    } const rows[] = {
        {"headless when named", "headless", true, ""},
        {"empty counts as unset", "", false, nullptr},
        {"unset, and no X server named", nullptr, false, nullptr},
#if WINSYS_HAVE_WAYLAND
        {"wayland named, no compositor announced", "wayland", false,
         "no display: wayland: cannot connect to a compositor: WAYLAND_DISPLAY is not set"},
#endif
#if WINSYS_HAVE_X11 && WINSYS_HAVE_WAYLAND
        {"x11 named", "x11", false, "no display: x11: cannot open display: DISPLAY is not set"},
        {"unknown", "sideways", false,
         "WINSYS_DISPLAY names no display: \"sideways\" (known: wayland, x11, headless)"},
#elif WINSYS_HAVE_X11
        {"x11 named", "x11", false, "no display: x11: cannot open display: DISPLAY is not set"},
        {"unknown", "sideways", false,
         "WINSYS_DISPLAY names no display: \"sideways\" (known: x11, headless)"},
#elif WINSYS_HAVE_WAYLAND
        {"unknown, and x11 not built", "x11", false,
         "WINSYS_DISPLAY names no display: \"x11\" (known: wayland, headless)"},
#else
        {"unknown, and x11 not built", "x11", false,
         "WINSYS_DISPLAY names no display: \"x11\" (known: headless)"},
#endif
    };
#if WINSYS_HAVE_X11
    // Wayland is not mentioned even when it is built in: with WAYLAND_DISPLAY unset it is not
    // announced, so it is passed over. X11 is tried regardless and reports the missing DISPLAY.
    const char* unset_error = "no display: x11: cannot open display: DISPLAY is not set";
#elif WINSYS_HAVE_WAYLAND
    const char* unset_error =
        "no display: none is tried unless WINSYS_DISPLAY names one (known: wayland, headless)";
#else
    const char* unset_error =
        "no display: none is tried unless WINSYS_DISPLAY names one (known: headless)";
#endif
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        // Made anew for each row, so the user's values are back before the next one starts.
        Environment env;
        // Both are cleared so that a desktop session running the tests cannot supply a real
        // display.
        env.set("DISPLAY", nullptr);
        env.set("WAYLAND_DISPLAY", nullptr);
        env.set("WINSYS_DISPLAY", row.winsys_display);
        std::string error;
        EXPECT_EQ(winsys::open_display(error), row.opens);
        if (row.opens) {
            ASSERT_NE(winsys::display(), nullptr);
            EXPECT_NE(dynamic_cast<winsys::HeadlessDisplay*>(winsys::display()), nullptr);
            // Open already: kept, whatever the environment says now.
            env.set("WINSYS_DISPLAY", "sideways");
            // "sideways" names no display, so this call could not succeed if it chose again.
            EXPECT_TRUE(winsys::open_display(error));
        } else {
            EXPECT_EQ(winsys::display(), nullptr);
            EXPECT_EQ(error, row.error ? row.error : unset_error);
        }
        // An open display is kept by later open_display calls, so without this the headless row
        // would make the following rows succeed.
        winsys::close_display();
    }
}

#if WINSYS_HAVE_WAYLAND
TEST(DisplayChoice, AnAnnouncedCompositorThatDoesNotAnswerIsNamedAndX11Tried)
{
    Environment env;
    env.set("DISPLAY", nullptr);
    env.set("WINSYS_DISPLAY", nullptr);
    // A relative WAYLAND_DISPLAY is looked up as a socket in XDG_RUNTIME_DIR, so pointing that at
    // the test directory keeps the search away from the user's real compositor.
    std::string runtime = ::testing::TempDir();
    env.set("XDG_RUNTIME_DIR", runtime.c_str());
    // Being set is enough to count as announced, so wayland is now tried and its failure comes
    // first in the message.
    env.set("WAYLAND_DISPLAY", "no-compositor-here");
    std::string error;
    EXPECT_FALSE(winsys::open_display(error));
#if WINSYS_HAVE_X11
    EXPECT_EQ(error, "no display: wayland: cannot connect to compositor \"no-compositor-here\"; "
                     "x11: cannot open display: DISPLAY is not set");
#else
    EXPECT_EQ(error, "no display: wayland: cannot connect to compositor \"no-compositor-here\"");
#endif
    winsys::close_display();
}
#endif

} // namespace
