// The conformance table on the headless display, in-process: each case must
// give the answers the table asks for, and the headless window manager must
// agree with them, as openbox must for tests/e2e/test_conformance.py.
#include <gtest/gtest.h>

#include "tests/conformance/conformance_answers.h"
#include "tests/conformance/conformance_runner.h"
#include "winsys/core/testing.h"
#include "winsys/headless/headless_display.h"

using namespace conformance;
using winsys::HeadlessDisplay;
using winsys::IRect;
using winsys::TopLevelId;

namespace {

// The table's form for a rectangle, which parse_rect reads back; the order has to be the same in
// both.
std::string rect_words(IRect r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

IRect parse_rect(std::string const& words)
{
    IRect r;
    std::sscanf(words.c_str(), "%d,%d,%d,%d", &r.left, &r.top, &r.right, &r.bottom);
    return r;
}

// What the headless window manager has, against the answers: the same
// questions the end-to-end test asks openbox through xprop and xwininfo.
void check_window_manager(HeadlessDisplay const& d, TopLevelId main, Step const& step,
                          std::string const& got)
{
    // The table's words say which checks apply, such as a window that is gone or a popup; the
    // program's own answers are what the display's state is mostly compared with.
    Words want = parse_words(step.want);
    Words have = parse_words(got);
    auto const* t = d.top_level(main);
    ASSERT_NE(t, nullptr);
    // A destroyed window is still found by its id, with a flag set. It has no state left to
    // compare, so the check ends here.
    if (want["window"] == "gone") {
        EXPECT_TRUE(t->destroyed);
        return;
    }
    bool visible = have["visible"] == "1";
    bool iconic = have["iconic"] == "1";
    EXPECT_EQ(t->mapped, visible);
    if (visible) {
        EXPECT_EQ(t->minimized, iconic);
        // Size, place and zoom are compared only for a window that is on screen, neither hidden
        // nor minimized.
        if (!iconic) {
            EXPECT_EQ(t->maximized, have["zoomed"] == "1");
            EXPECT_EQ(rect_words(t->outer), have["outer"]);
            // The content is where the window manager put it, inside its frame.
            IRect content = parse_rect(have["content"]);
            EXPECT_EQ(content, t->content);
            winsys::Insets f = HeadlessDisplay::frame;
            // The outer rectangle less the frame on each side has to give the content, so the two
            // cannot drift apart unnoticed.
            EXPECT_EQ((IRect{t->outer.left + f.left, t->outer.top + f.top, t->outer.right - f.right,
                             t->outer.bottom - f.bottom}),
                      content);
        }
    }
    EXPECT_EQ(d.active() == main, have["active"] == "1");
    if (want.count("popup")) {
        // The popup's id is not known here, so it is looked up by a point one pixel inside its
        // expected corner: for "10,20,50,60" that is 11,21.
        TopLevelId popup =
            d.top_level_at(parse_rect(want["popup"]).left + 1, parse_rect(want["popup"]).top + 1);
        auto const* p = d.top_level(popup);
        ASSERT_TRUE(p && p->request.popup);
        EXPECT_EQ(rect_words(p->outer), want["popup"]);
    }
    if (step.action == Action::copy) {
        EXPECT_EQ(d.selection_text(step.selection), step.text);
    }
}

} // namespace

TEST(Conformance, EveryCaseGivesItsAnswersOnTheHeadlessDisplay)
{
    for (Case const& c : cases()) {
        SCOPED_TRACE(c.name);
        auto owned = std::make_unique<HeadlessDisplay>();
        // The display is handed over below, so this reference is what the hooks use. It is good
        // until close_display() at the end of the case.
        HeadlessDisplay& d = *owned;
        winsys::install_display(std::move(owned));
        TopLevelId main = 0;
        int n = 0;
        Hooks hooks;
        // The case's window is the display's first top-level.
        hooks.out = [&](std::string const& line) {
            // Zero means not known yet. The id is taken once, at the first line of step 1, so a
            // later line cannot change it.
            if (!main && line.rfind("step 1 ", 0) == 0)
                main = d.first_top_level();
        };
        // Steps that come from outside the program, done by the user or another client, are played
        // on the display directly.
        hooks.external = [&](Step const& step) {
            switch (step.action) {
            case Action::foreign:
                d.set_foreign_selection(step.selection, step.text);
                break;
            case Action::user_minimize:
                d.user_set_state(main, winsys::WindowState::minimized);
                break;
            case Action::user_maximize:
                d.user_set_state(main, winsys::WindowState::maximized);
                break;
            case Action::user_activate:
                d.activate(main);
                break;
            case Action::user_close:
                d.request_close(main);
                break;
            default:
                // A step that the program should carry out itself must not arrive here; it fails
                // the test instead of being passed over.
                ADD_FAILURE() << describe(step) << " is the program's to do";
            }
        };
        hooks.look = [&](Step const& step, std::string const& got) {
            SCOPED_TRACE("step " + std::to_string(++n) + ": " + describe(step).substr(0, 60));
            // The answers are first held against the table, then the window manager against the
            // answers, so both have to agree with what was asked.
            EXPECT_TRUE(meets(got, step.want)) << "got:  " << got << "\nwant: " << step.want;
            check_window_manager(d, main, step, got);
        };
        EXPECT_EQ(run_case(c.name, hooks), 0);
        // look counts its calls in n, so a case that stops early or skips a step fails even if the
        // steps it did were right.
        EXPECT_EQ(n, static_cast<int>(c.steps.size()));
        // Closed before the next case installs its own, so that no window or selection carries
        // over.
        winsys::close_display();
    }
}

TEST(Conformance, AnswersAreComparedWordByWord)
{
    // Words that are not asked for are ignored, and an empty want is met by anything. A question
    // mark takes any value, but the word must be there: "b=2" does not meet "a=?". An empty value
    // is matched exactly.
    struct Row {
        const char* got;
        const char* want;
        bool meets;
    } const rows[] = {
        {"a=1 b=2", "b=2", true},     {"a=1 b=2", "", true},
        {"a=1 b=2", "b=3", false},    {"a=1", "a=1 c=0", false},
        {"pasted=", "pasted=", true}, {"pasted=none", "pasted=", false},
        {"a=1 b=2", "a=? b=2", true}, {"b=2", "a=?", false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(std::string(row.got) + " / " + row.want);
        EXPECT_EQ(meets(row.got, row.want), row.meets);
    }
    // Spaces part the words and an equals sign parts name from value, so both are encoded, as is
    // the percent sign itself. Text beyond ASCII goes byte by byte: C3 BC becomes %C3%BC.
    EXPECT_EQ(percent_encode("a b=%\xC3\xBC"), "a%20b%3D%25%C3%BC");
    // A text of 65 bytes is answered with its size in front.
    EXPECT_EQ(answer_text(std::string(65, 'x')).substr(0, 4), "65B:");
    // A word in both takes the second's value and keeps its place; a new one is added at the end.
    EXPECT_EQ(overlaid("a=1 b=2", "b=? c=3"), "a=1 b=? c=3");
    EXPECT_EQ(overlaid("a=1", ""), "a=1");
}

// The headless display and X11 give the table's answers as they stand;
// every difference Wayland has says why.
TEST(Conformance, OnlyWaylandDiffersAndEachDifferenceSaysWhy)
{
    for (Case const& c : cases())
        for (Step const& step : c.steps) {
            SCOPED_TRACE(c.name + ": " + describe(step).substr(0, 60));
            EXPECT_EQ(want_on(step, On::headless), step.want);
            EXPECT_EQ(want_on(step, On::x11), step.want);
            // A step without differences passes through here unchecked; "?" is what the test takes
            // as a reason that has no text.
            for (Difference const& d : differences_on(step, On::wayland))
                EXPECT_NE(std::string(why_text(d.why)), "?");
        }
}
