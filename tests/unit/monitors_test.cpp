// Popups on a screen of several monitors, on the headless display: a menu
// opens on the monitor of the point it was asked at and stays there, flipped
// at that monitor's edges; the primary monitor is where screen coordinates
// start; plugging and unplugging monitors closes an open menu and keeps other
// popups on a monitor that is still there. Checked on the screenshot's pixels.
#include <cairo.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/unit/headless_session.h"

namespace {

using testing_support::pump;
using winsys::HeadlessDisplay;
using winsys::IRect;
using winsys::Monitor;

constexpr std::uint32_t desktop_colour = 0x3A6EA5; // the headless screen's background

Monitor monitor(IRect area, bool primary = false)
{
    return {area, area, primary};
}

const IRect primary_area{0, 0, 1024, 768};

bool inside(IRect const& outer, IRect const& area)
{
    return outer.left >= area.left && outer.top >= area.top && outer.right <= area.right &&
           outer.bottom <= area.bottom;
}

std::string words(IRect const& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

class MonitorsTest : public testing_support::HeadlessTest {
protected:
    HWND top = nullptr;
    HMENU menu = nullptr;

    void SetUp() override
    {
        HeadlessTest::SetUp();
        top = make_top_level();
        menu = CreatePopupMenu();
        AppendMenu(menu, MF_STRING, 1, "&Undo");
        AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenu(menu, MF_STRING, 2, "Cu&t");
        AppendMenu(menu, MF_STRING, 3, "&Copy");
        AppendMenu(menu, MF_STRING, 4, "&Paste");
        AppendMenu(menu, MF_STRING, 5, "Select &All");
    }
    void TearDown() override
    {
        DestroyMenu(menu);
        HeadlessTest::TearDown();
    }

    // The open menu's popup as the display has it, or null. Other popups
    // the tests open are titled.
    HeadlessDisplay::TopLevel const* open_menu()
    {
        for (winsys::TopLevelId id = 1; id < 64; ++id)
            if (auto* t = display().top_level(id);
                t && t->request.popup && !t->destroyed && t->mapped && t->title.empty())
                return t;
        return nullptr;
    }

    // Opens the menu at a screen point; when its loop is first idle, step
    // runs (it must give the display something to deliver), and at the next
    // idle moment Escape is pressed if the menu is still open. Returns
    // whether it was.
    bool track(POINT at, std::function<void()> step)
    {
        int idle = 0;
        display().set_idle_handler([&] {
            ++idle;
            if (idle == 1)
                step();
            else if (idle == 2)
                display().key(VK_ESCAPE);
            return idle <= 2;
        });
        int chosen = TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, top, nullptr);
        display().set_idle_handler({});
        EXPECT_EQ(chosen, 0);
        return idle >= 2;
    }

    // Pixels that are not the bare desktop on the monitors other than the
    // one at keep, leaving out the test's own top-level.
    int drawn_pixels_off(IRect keep)
    {
        RECT own;
        GetWindowRect(top, &own);
        IRect bounds = display().screen_bounds();
        cairo_surface_t* shot = display().screenshot();
        int found = 0;
        for (Monitor const& m : display().monitors()) {
            if (m.area == keep)
                continue;
            for (int y = m.area.top; y < m.area.bottom; ++y)
                for (int x = m.area.left; x < m.area.right; ++x) {
                    if (x >= own.left && x < own.right && y >= own.top && y < own.bottom)
                        continue;
                    if (testing_support::pixel_at(shot, x - bounds.left, y - bounds.top) !=
                        desktop_colour)
                        ++found;
                }
        }
        cairo_surface_destroy(shot);
        return found;
    }
};

// How the menu lies along one axis against the point it was opened at.
enum class Along { from_anchor, to_anchor, either };

TEST_F(MonitorsTest, AMenuStaysOnTheMonitorItOpensOnFlippedAtItsEdges)
{
    struct Row {
        const char* name;
        std::vector<Monitor> monitors; // the primary's area first
        POINT anchor;
        IRect on; // the monitor the menu must be on
        Along x, y;
    };
    const IRect right{1024, 0, 2048, 768};
    const IRect left{-1024, 0, 0, 768};
    const IRect below{0, 768, 1024, 1536};
    const IRect above{0, -768, 1024, 0};
    const std::vector<Row> rows = {
        {"near the right edge, a monitor on the right",
         {monitor(primary_area, true), monitor(right)},
         {1012, 300},
         primary_area,
         Along::to_anchor,
         Along::from_anchor},
        {"near the left edge of the monitor on the right",
         {monitor(primary_area, true), monitor(right)},
         {1030, 300},
         right,
         Along::from_anchor,
         Along::from_anchor},
        {"near the right edge of a secondary on the left of the primary",
         {monitor(primary_area, true), monitor(left)},
         {-12, 300},
         left,
         Along::to_anchor,
         Along::from_anchor},
        {"near the left edge of the primary, a monitor on the left",
         {monitor(primary_area, true), monitor(left)},
         {12, 300},
         primary_area,
         Along::from_anchor,
         Along::from_anchor},
        {"near the bottom edge, a monitor below",
         {monitor(primary_area, true), monitor(below)},
         {300, 756},
         primary_area,
         Along::from_anchor,
         Along::to_anchor},
        {"near the bottom edge of a monitor above",
         {monitor(primary_area, true), monitor(above)},
         {300, -12},
         above,
         Along::from_anchor,
         Along::to_anchor},
        {"in the corner, monitors on the right and below",
         {monitor(primary_area, true), monitor(right), monitor(below)},
         {1012, 756},
         primary_area,
         Along::to_anchor,
         Along::to_anchor},
        {"in a gap below a shorter monitor: the nearest one",
         {monitor(primary_area, true), monitor({1024, 0, 2048, 600})},
         {1500, 700},
         {1024, 0, 2048, 600},
         Along::from_anchor,
         Along::either},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        display().set_monitors(row.monitors);
        pump();
        IRect shown;
        std::uint32_t corner = desktop_colour;
        int strays = -1;
        track(row.anchor, [&] {
            auto* t = open_menu();
            ASSERT_NE(t, nullptr);
            shown = t->outer;
            corner = display().pixel(shown.left, shown.top);
            strays = drawn_pixels_off(row.on);
            display().key(VK_ESCAPE);
        });
        EXPECT_TRUE(inside(shown, row.on)) << words(shown);
        EXPECT_NE(corner, desktop_colour) << "the menu is drawn where the display has it";
        EXPECT_EQ(strays, 0) << "pixels of the menu on another monitor";
        if (row.x != Along::either) {
            EXPECT_EQ(row.x == Along::to_anchor ? shown.right : shown.left, row.anchor.x);
        }
        if (row.y != Along::either) {
            EXPECT_EQ(row.y == Along::to_anchor ? shown.bottom : shown.top, row.anchor.y);
        }
        EXPECT_EQ(open_menu(), nullptr);
    }
}

TEST_F(MonitorsTest, ScreenCoordinatesStartAtThePrimarysCorner)
{
    // The primary put on the right of the monitor that was alone: it becomes
    // the origin, and the window already open, still where it was on the
    // glass, is told its coordinates moved.
    RECT before;
    GetWindowRect(top, &before);
    display().set_monitors({monitor({0, 0, 1024, 768}), monitor({1024, 0, 2048, 768}, true)});
    pump();
    std::vector<Monitor> now = display().monitors();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_TRUE(now[0].primary);
    EXPECT_EQ(now[0].area, primary_area);
    EXPECT_EQ(now[1].area, (IRect{-1024, 0, 0, 768}));
    RECT after;
    GetWindowRect(top, &after);
    EXPECT_EQ(after.left, before.left - 1024);
    EXPECT_EQ(after.top, before.top);

    // A frame asked at 25,25 is at 25,25 of the primary; maximised, it fills
    // the monitor it is on.
    HWND frame = CreateWindowEx(0, "TestTop", "Frame", WS_OVERLAPPEDWINDOW, 25, 25, 300, 200,
                                nullptr, nullptr, nullptr, nullptr);
    ShowWindow(frame, SW_SHOWNORMAL);
    pump();
    auto* t = display().top_level(display().top_level_at(30, 30));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->outer, (IRect{25, 25, 325, 225}));
    EXPECT_NE(display().pixel(30, 30), desktop_colour);
    ShowWindow(top, SW_MAXIMIZE);
    pump();
    GetWindowRect(top, &after);
    EXPECT_EQ(after, (RECT{-1024, 0, 0, 768}));
}

TEST_F(MonitorsTest, PluggingOrUnpluggingClosesAnOpenMenuAndKeepsPopupsOnAMonitor)
{
    const IRect secondary{-1024, 0, 0, 768};
    struct Row {
        const char* name;
        std::vector<Monitor> before, after; // in the screen's coordinates of the moment
        POINT anchor;                       // before
        IRect reopened_on;                  // after, the anchor's coordinates moved with the origin
    };
    const std::vector<Row> rows = {
        {"the secondary the menu is on unplugged",
         {monitor(primary_area, true), monitor(secondary)},
         {monitor(primary_area, true)},
         {-12, 300},
         primary_area},
        {"a monitor plugged in beside the primary",
         {monitor(primary_area, true)},
         {monitor(primary_area, true), monitor({1024, 0, 2048, 768})},
         {1012, 300},
         primary_area},
        {"the primary unplugged: the secondary becomes the origin",
         {monitor(primary_area, true), monitor(secondary)},
         {monitor(secondary)},
         {1012, 300},
         primary_area},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        display().set_monitors(row.before);
        pump();
        // A popup that is not a menu, on the monitor the menu opens on.
        int px = row.anchor.x < 0 ? -400 : 700;
        HWND tip = CreateWindowEx(WS_EX_TOOLWINDOW, "TestTop", "tip", WS_POPUP, px, 500, 150, 100,
                                  top, nullptr, nullptr, nullptr);
        ShowWindow(tip, SW_SHOWNA);
        pump();
        bool was_open = false;
        bool still_open = track(row.anchor, [&] {
            was_open = open_menu() != nullptr;
            display().set_monitors(row.after);
        });
        pump();
        EXPECT_TRUE(was_open);
        EXPECT_FALSE(still_open) << "the change closes the menu";
        EXPECT_EQ(open_menu(), nullptr);
        // How far the screen's coordinates moved: the new primary's corner
        // (the first monitor's when none is marked) is the new origin.
        auto primary = std::find_if(row.after.begin(), row.after.end(),
                                    [](Monitor const& m) { return m.primary; });
        int origin_dx = -(primary != row.after.end() ? primary : row.after.begin())->area.left;
        std::vector<Monitor> now = display().monitors();
        RECT tip_rect;
        GetWindowRect(tip, &tip_rect);
        IRect tip_outer{tip_rect.left, tip_rect.top, tip_rect.right, tip_rect.bottom};
        bool tip_on_a_monitor = false;
        for (Monitor const& m : now)
            tip_on_a_monitor |= inside(tip_outer, m.area);
        EXPECT_TRUE(tip_on_a_monitor) << words(tip_outer);
        EXPECT_EQ(tip_outer.width(), 150);

        // Opened again at the same place on the glass, it is on a monitor.
        POINT again{row.anchor.x + origin_dx, row.anchor.y};
        IRect shown;
        int strays = -1;
        track(again, [&] {
            auto* t = open_menu();
            ASSERT_NE(t, nullptr);
            shown = t->outer;
            strays = drawn_pixels_off(row.reopened_on);
            display().key(VK_ESCAPE);
        });
        EXPECT_TRUE(inside(shown, row.reopened_on)) << words(shown);
        EXPECT_EQ(strays, 0);
        DestroyWindow(tip);
        pump();
    }
}

TEST_F(MonitorsTest, AWindowWhoseMonitorWentIsLeftWhereItIs)
{
    display().set_monitors({monitor(primary_area, true), monitor({-1024, 0, 0, 768})});
    pump();
    SetWindowPos(top, nullptr, -900, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    pump();
    display().set_monitors({monitor(primary_area, true)});
    pump();
    RECT r;
    GetWindowRect(top, &r);
    EXPECT_EQ(r.left, -900) << "the window manager's to move, not ours";
    // An empty list is no screen at all: refused, the monitors stay.
    display().set_monitors({});
    pump();
    EXPECT_EQ(display().monitors().size(), 1u);
}

} // namespace
