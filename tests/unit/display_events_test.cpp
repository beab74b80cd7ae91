// Facts from the display that the program itself does not use, delivered as
// the window system promises all the same: the wheel as WM_MOUSEWHEEL to the
// window under the pointer and on up its parents, and a selection another
// client took, which we then no longer offer.
#include <gtest/gtest.h>

#include "tests/unit/headless_session.h"
#include "winsys/boundary/display.h"

using namespace testing_support;
using winsys::Selection;

namespace {

struct Delivery {
    HWND hwnd;
    WPARAM wp;
    LPARAM lp;
    friend bool operator==(Delivery const&, Delivery const&) = default;
};

// A child that leaves the wheel to its parent, as every control here does.
LRESULT passing_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    return DefWindowProc(hwnd, msg, wp, lp);
}

// A child that scrolls something with the wheel, so its parent never hears of it.
LRESULT scrolling_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    return msg == WM_MOUSEWHEEL ? 0 : DefWindowProc(hwnd, msg, wp, lp);
}

// A top-level holding a child that passes the wheel on (with a grandchild
// that does too) and one that scrolls.
enum Which { top, outer, inner, scrolling, none };

class WheelTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        struct {
            const char* name;
            WNDPROC proc;
        } const classes[] = {{"Passing", passing_proc}, {"Scrolling", scrolling_proc}};
        for (auto const& c : classes) {
            WNDCLASS wc;
            wc.lpfnWndProc = c.proc;
            wc.hCursor = IDC_ARROW;
            wc.lpszClassName = c.name;
            RegisterClass(&wc);
        }
        w[top] = make_top_level(300, 200);
        w[outer] = child(w[top], "Passing", {10, 10, 150, 150});
        w[inner] = child(w[outer], "Passing", {10, 10, 60, 60});
        w[scrolling] = child(w[top], "Scrolling", {160, 10, 250, 100});
        pump();
        winsys::set_message_observer([this](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
            if (msg == WM_MOUSEWHEEL)
                wheels.push_back({hwnd, wp, lp});
        });
    }

    void TearDown() override
    {
        winsys::set_message_observer({});
        HeadlessTest::TearDown();
    }

    static HWND child(HWND parent, const char* cls, RECT r)
    {
        return CreateWindowEx(0, cls, "", WS_CHILD | WS_VISIBLE, r.left, r.top, r.width(),
                              r.height(), parent, nullptr, nullptr, nullptr);
    }

    HWND w[4] = {};
    std::vector<Delivery> wheels;
};

} // namespace

TEST_F(WheelTest, ReachesTheWindowUnderThePointerAndGoesUpUntilOneTakesIt)
{
    struct Row {
        const char* name;
        Which over; // the pointer is at client point 5, 5 of this window
        Which capture;
        int notches;
        unsigned modifiers;
        std::vector<Which> reached;
    } const rows[] = {
        {"the top-level's own area", top, none, 1, 0, {top}},
        {"a child passes it to its parent", outer, none, 1, 0, {outer, top}},
        {"a grandchild up the whole chain", inner, none, -1, 0, {inner, outer, top}},
        {"a child that scrolls keeps it", scrolling, none, 1, 0, {scrolling}},
        {"the capture has it wherever the pointer is", inner, scrolling, 1, 0, {scrolling}},
        {"notches and keys held", top, none, -3, winsys::mod_shift | winsys::mod_control, {top}},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.capture != none)
            SetCapture(w[row.capture]);
        wheels.clear();
        // Away from every parent's origin, so a point in the wrong coordinates shows.
        POINT p = screen_point(w[row.over], 5, 5);
        display().wheel(p.x, p.y, row.notches, row.modifiers);
        pump();
        ReleaseCapture();

        WPARAM keys = ((row.modifiers & winsys::mod_shift) ? MK_SHIFT : 0) |
                      ((row.modifiers & winsys::mod_control) ? MK_CONTROL : 0);
        auto delta = static_cast<short>(row.notches * WHEEL_DELTA);
        WPARAM wp = MAKEWPARAM(static_cast<WORD>(keys), static_cast<WORD>(delta));
        LPARAM lp = MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
        std::vector<Delivery> expected;
        for (Which r : row.reached)
            expected.push_back({w[r], wp, lp});
        EXPECT_EQ(wheels, expected);
        ASSERT_FALSE(wheels.empty());
        EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].wp), row.notches * WHEEL_DELTA);
    }
}

TEST_F(WheelTest, ButtonsHeldAreInTheKeys)
{
    POINT p = screen_point(w[top], 200, 150);
    display().mouse_down(p.x, p.y, 3);
    display().wheel(p.x, p.y, 1);
    display().mouse_up(p.x, p.y, 3);
    display().wheel(p.x, p.y, 1);
    pump();
    ASSERT_EQ(wheels.size(), 2u);
    EXPECT_EQ(GET_KEYSTATE_WPARAM(wheels[0].wp), MK_RBUTTON);
    EXPECT_EQ(GET_KEYSTATE_WPARAM(wheels[1].wp), 0);
}

namespace {

// An edit box with the focus, for copying from and pasting into; PRIMARY is
// what it selects, pasted with the middle button.
class SelectionTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        HWND top = make_top_level(300, 100);
        edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 280, 30,
                              top, nullptr, nullptr, nullptr);
        SetFocus(edit);
        pump();
    }

    void key(unsigned vk, unsigned mods = 0)
    {
        display().key(vk, {}, mods);
        pump();
    }
    // Offers the whole text as the selection.
    void offer(Selection which)
    {
        key('A', winsys::mod_control);
        if (which == Selection::clipboard)
            key('C', winsys::mod_control);
    }
    // Pastes it at the end.
    void paste(Selection which)
    {
        key(VK_END);
        if (which == Selection::clipboard) {
            key('V', winsys::mod_control);
        } else {
            POINT p = screen_point(edit, 270, 15); // past the text: the end
            display().click(p.x, p.y, 2);
            pump();
        }
    }

    HWND edit = nullptr;
};

} // namespace

// Once another client owns a selection, a paste is its text, and when that
// client goes, nothing of ours comes back: we no longer offer it. Offering
// again claims it again.
TEST_F(SelectionTest, ALostSelectionIsNoLongerOffered)
{
    for (Selection which : {Selection::clipboard, Selection::primary}) {
        SCOPED_TRACE(which == Selection::clipboard ? "CLIPBOARD" : "PRIMARY");
        SetWindowText(edit, "ours");
        offer(which);
        EXPECT_TRUE(display().selection_ours(which));
        paste(which);
        EXPECT_EQ(window_text(edit), "oursours") << "our own text pastes";

        display().set_foreign_selection(which, "theirs");
        paste(which);
        EXPECT_EQ(window_text(edit), "oursourstheirs");

        display().drop_foreign_selection(which);
        paste(which);
        EXPECT_EQ(window_text(edit), "oursourstheirs") << "nobody owns it now";
        EXPECT_FALSE(display().selection_ours(which));
        EXPECT_EQ(display().selection_text(which), "");

        offer(which);
        EXPECT_TRUE(display().selection_ours(which));
        EXPECT_EQ(display().selection_text(which), "oursourstheirs");
        SetWindowText(edit, "");
        paste(which);
        EXPECT_EQ(window_text(edit), "oursourstheirs");
    }
}
