// The window system's mechanisms on the headless display: the queue, paint
// clipping, hit testing, capture and the push button's press, double clicks,
// timers and the caret's blink, and the start-up show command.
#include <gtest/gtest.h>

#include "tests/unit/headless_session.h"
#include "winsys/boundary/display.h"

using namespace testing_support;

namespace {

HWND make_child(HWND parent, const char* cls, const char* text, RECT r, int id, DWORD style = 0)
{
    return CreateWindowEx(
        0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.width(), r.height(), parent,
        reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), nullptr, nullptr);
}

int count(std::vector<MSG> const& messages, UINT message, UINT code = ~0u)
{
    int n = 0;
    for (MSG const& m : messages)
        n += m.message == message && (code == ~0u || HIWORD(m.wParam) == code);
    return n;
}

} // namespace

using WinsysTest = HeadlessTest;

TEST_F(WinsysTest, PostedMessagesKeepTheirOrderAndQuitComesAfterThem)
{
    HWND top = make_top_level();
    messages.clear();
    PostMessage(top, WM_USER + 1, 0, 0);
    PostQuitMessage(7);
    PostMessage(top, WM_USER + 2, 0, 0);
    MSG msg;
    std::vector<UINT> order;
    while (GetMessage(&msg, nullptr, 0, 0) > 0) {
        order.push_back(msg.message);
        DispatchMessage(&msg);
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
    // A message to a window that is gone is refused, not delivered to another.
    DestroyWindow(top);
    EXPECT_FALSE(PostMessage(top, WM_USER, 0, 0));
    EXPECT_EQ(SendMessage(top, WM_GETTEXTLENGTH, 0, 0), 0);
}

TEST_F(WinsysTest, ChildrenPaintOverTheirParentClippedToItsClientArea)
{
    HWND top = make_top_level(200, 100);
    // A label that sticks out of the client area on the right.
    make_child(top, "STATIC", "", {150, 10, 260, 40}, 1, WS_BORDER);
    pump();
    cairo_surface_t* shot = display().screenshot();
    POINT o = screen_point(top, 0, 0);
    EXPECT_EQ(pixel_at(shot, o.x + 150, o.y + 20),
              GetSysColor(COLOR_WINDOWFRAME));                                  // its left border
    EXPECT_EQ(pixel_at(shot, o.x + 160, o.y + 20), GetSysColor(COLOR_BTNFACE)); // its inside
    EXPECT_EQ(pixel_at(shot, o.x + 199, o.y + 20), GetSysColor(COLOR_BTNFACE)); // to the edge
    // Beyond the client area: the client edge, not the label.
    EXPECT_NE(pixel_at(shot, o.x + 200, o.y + 20), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(pixel_at(shot, o.x + 100, o.y + 20),
              GetSysColor(COLOR_WINDOW)); // the parent's background
    cairo_surface_destroy(shot);
}

TEST_F(WinsysTest, ClicksGoThroughALabelToItsParentAndOnlyInsideTheButtonClickIt)
{
    HWND top = make_top_level();
    make_child(top, "STATIC", "label", {10, 10, 110, 40}, 1);
    HWND button = make_child(top, "BUTTON", "Press", {10, 50, 110, 90}, 2);
    pump();
    struct Row {
        const char* name;
        POINT down, up;
        int clicks;
    } const rows[] = {
        {"press and release inside", {50, 70}, {60, 75}, 1},
        {"release outside cancels", {50, 70}, {150, 150}, 0},
        {"out and back in", {50, 70}, {20, 60}, 1},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        messages.clear();
        POINT d = screen_point(top, row.down.x, row.down.y);
        POINT u = screen_point(top, row.up.x, row.up.y);
        display().mouse_down(d.x, d.y);
        pump();
        EXPECT_TRUE(SendMessage(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
        EXPECT_EQ(GetCapture(), button);
        POINT away = screen_point(top, 200, 150);
        display().mouse_move(away.x, away.y); // captured: seen by the button, which pops out
        pump();
        EXPECT_FALSE(SendMessage(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
        display().mouse_move(u.x, u.y);
        display().mouse_up(u.x, u.y);
        display().advance(std::chrono::seconds(1));
        pump();
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_EQ(count(messages, WM_COMMAND, BN_CLICKED), row.clicks);
        EXPECT_EQ(GetFocus(), button);
    }
    // A click on the label reaches the parent as if the label were not there.
    messages.clear();
    POINT l = screen_point(top, 30, 20);
    display().click(l.x, l.y);
    pump();
    EXPECT_EQ(count(messages, WM_LBUTTONDOWN), 1);
}

TEST_F(WinsysTest, DoubleClicksNeedTheClassStyleTheTimeAndThePlace)
{
    HWND top = make_top_level(); // its class has CS_DBLCLKS
    POINT p = screen_point(top, 50, 50);
    struct Row {
        const char* name;
        int gap_ms;
        int dx;
        int double_clicks;
    } const rows[] = {
        {"quick, same place", 100, 0, 1},
        {"too slow", 600, 0, 0},
        {"too far", 100, 10, 0},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        messages.clear();
        display().advance(std::chrono::seconds(2));
        display().mouse_down(p.x, p.y);
        display().mouse_up(p.x, p.y);
        display().advance(std::chrono::milliseconds(row.gap_ms));
        display().mouse_down(p.x + row.dx, p.y);
        display().mouse_up(p.x + row.dx, p.y);
        pump();
        EXPECT_EQ(count(messages, WM_LBUTTONDBLCLK), row.double_clicks);
        EXPECT_EQ(count(messages, WM_LBUTTONDOWN), 2 - row.double_clicks);
    }
}

TEST_F(WinsysTest, TimersFireOnTheClockAndStopWhenKilled)
{
    HWND top = make_top_level();
    messages.clear();
    SetTimer(top, 5, 100, nullptr);
    MSG msg;
    int fired = 0;
    // GetMessage sleeps until the timer is due: on the headless clock, at once.
    while (fired < 3 && GetMessage(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.wParam == 5)
            ++fired;
        DispatchMessage(&msg);
    }
    EXPECT_EQ(fired, 3);
    KillTimer(top, 5);
    pump();
    display().advance(std::chrono::seconds(1));
    pump();
    EXPECT_EQ(count(messages, WM_TIMER), 3);
}

TEST_F(WinsysTest, TheCaretBlinksOnlyWithTheFocusAndStopsAfterAWhileWithoutInput)
{
    HWND top = make_top_level();
    make_child(top, "EDIT", "", {10, 10, 200, 40}, 3, WS_BORDER);
    pump();
    // Let the window system sleep until it has nothing left to wait for:
    // then the headless display ends the session, as nothing can happen.
    auto waits_until_idle = [&] {
        display().set_idle_handler([] { return true; });
        int before = display().timeouts();
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0)
            DispatchMessage(&msg);
        return display().timeouts() - before;
    };
    // Without focus nothing wakes the process.
    EXPECT_EQ(waits_until_idle(), 0);
    winsys::close_display();
    SetUp();
    top = make_top_level();
    HWND edit = make_child(top, "EDIT", "", {10, 10, 200, 40}, 3, WS_BORDER);
    SetFocus(edit);
    pump();
    // With focus: blinks of 600 ms for 10 s, then quiet.
    int blinks = waits_until_idle();
    EXPECT_GE(blinks, 15);
    EXPECT_LE(blinks, 18);

    // The desktop's period instead, within what makes sense; 0 is none.
    struct Row {
        int desktop_ms;
        int least, most; // blinks in the 10 s
    };
    for (Row row : {Row{2000, 9, 11}, Row{20, 195, 201}, Row{0, 0, 0}}) {
        SCOPED_TRACE(row.desktop_ms);
        winsys::close_display();
        SetUp();
        winsys::DesktopSettings s;
        s.caret_blink_time = std::chrono::milliseconds(row.desktop_ms);
        display().set_desktop_settings(s);
        top = make_top_level();
        edit = make_child(top, "EDIT", "", {10, 10, 200, 40}, 3, WS_BORDER);
        SetFocus(edit);
        pump();
        int n = waits_until_idle();
        EXPECT_GE(n, row.least);
        EXPECT_LE(n, row.most);
    }
}

// Nobody manages a popup: the window system keeps it on the screen, when it
// is created and when it is moved, by the least move that will do. Other
// top-levels are the window manager's to place.
TEST_F(WinsysTest, PopupsAreKeptOnTheScreen)
{
    // The headless screen is 1024 x 768.
    struct Row {
        const char* name;
        RECT wanted;
        POINT placed; // top-left corner
    } const rows[] = {
        {"inside", {100, 100, 300, 200}, {100, 100}},
        {"touching the far corner", {824, 668, 1024, 768}, {824, 668}},
        {"a pixel past it", {825, 669, 1025, 769}, {824, 668}},
        {"past the right edge", {900, 100, 1100, 200}, {824, 100}},
        {"past the bottom", {100, 700, 300, 800}, {100, 668}},
        {"left of and above the screen", {-50, -20, 150, 80}, {0, 0}},
        {"larger than the screen: the top-left corner shows", {10, 10, 1210, 910}, {0, 0}},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        RECT const& r = row.wanted;
        HWND popup = CreateWindowEx(0, "TestTop", "", WS_POPUP, r.left, r.top, r.width(),
                                    r.height(), nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(popup, nullptr);
        RECT got;
        GetWindowRect(popup, &got);
        RECT expected{row.placed.x, row.placed.y, row.placed.x + r.width(),
                      row.placed.y + r.height()};
        EXPECT_EQ(got, expected) << "at once";
        pump();
        GetWindowRect(popup, &got);
        EXPECT_EQ(got, expected) << "as the display placed it";

        // Moved away and back by the program, it stays as far in as that.
        SetWindowPos(popup, nullptr, 100, 100, 0, 0, SWP_NOSIZE);
        pump();
        SetWindowPos(popup, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE);
        pump();
        GetWindowRect(popup, &got);
        EXPECT_EQ(got, expected) << "after a move";
        DestroyWindow(popup);
    }
    HWND normal = CreateWindowEx(0, "TestTop", "", WS_OVERLAPPEDWINDOW, 900, 700, 300, 200, nullptr,
                                 nullptr, nullptr, nullptr);
    pump();
    RECT got;
    GetWindowRect(normal, &got);
    EXPECT_EQ(got, (RECT{900, 700, 1200, 900}));
}

TEST(ShowCommand, ParsesNamesPrefixesAndNumbers)
{
    struct Row {
        const char* text;
        int value;
    } const rows[] = {
        {"hide", SW_HIDE},
        {"Normal", SW_SHOWNORMAL},
        {"minimized", SW_SHOWMINIMIZED},
        {"SW_SHOWMAXIMIZED", SW_SHOWMAXIMIZED},
        {"sw_maximize", SW_MAXIMIZE},
        {"noactivate", SW_SHOWNOACTIVATE},
        {"show", SW_SHOW},
        {"SW_SHOW", SW_SHOW},
        {"minimize", SW_MINIMIZE},
        {"MINNOACTIVE", SW_SHOWMINNOACTIVE},
        {"na", SW_SHOWNA},
        {"restore", SW_RESTORE},
        {"default", SW_SHOWDEFAULT},
        {"forceminimize", SW_FORCEMINIMIZE},
        {"0", 0},
        {"11", 11},
        {"12", -1},
        {"-1", -1},
        {"", -1},
        {"maximised", -1},
        {"showshow", -1},
        {"999999999999", -1},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(winsys::parse_show_command(row.text), row.value);
    }
}
