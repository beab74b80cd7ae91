// The edit box's context menu on the headless display: how it opens, which
// items apply, keys, mnemonics and the mouse, the ways it closes without
// acting, its pixels, and the ends of its modal loop. The menu's loop waits
// for input, so each test feeds it steps that run whenever the window system
// would sleep; a step looks at the open menu and then acts.
#include <pango/pangocairo.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/unit/headless_session.h"
#include "winsys/look/theme.h"

namespace {

using testing_support::pump;
using winsys::HeadlessDisplay;
using winsys::Selection;

// The menu's geometry: a 3-pixel frame, text 22 pixels in, rows a line and 6
// pixels high, separators 7. Items: Undo | Cut Copy Paste Delete | Select All.
constexpr int frame = 3;
constexpr int text_left = frame + 22;
int row_height()
{
    return winsys::line_height(1.0) + 6;
}
// The middle of item i (0 = Undo, ..., 5 = Select All), from the popup's top.
int item_middle(int i)
{
    int y = frame + row_height() * i + (i >= 1 ? 7 : 0) + (i >= 5 ? 7 : 0);
    return y + row_height() / 2;
}

enum Item { undo_item, cut_item, copy_item, paste_item, delete_item, select_all_item };

class MenuTest : public testing_support::HeadlessTest {
public:
    // Steps in the tables drive the fixture from outside.
    using HeadlessTest::display;
    using HeadlessTest::screen_point;

    HWND top = nullptr;
    HWND edit = nullptr;
    HMENU menu = nullptr; // the last one the box opened, as WM_INITMENUPOPUP said

    void SetUp() override
    {
        HeadlessTest::SetUp();
        top = make_top_level();
        edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 225, 30,
                              top, reinterpret_cast<HMENU>(7), nullptr, nullptr);
        SetWindowText(edit, "hello big world");
        POINT p = screen_point(edit, 100, 14);
        display().click(p.x, p.y);
        pump();
        SendMessage(edit, EM_SETSEL, 6, 9); // "big"
        display().set_foreign_selection(Selection::clipboard, "pasted");
        winsys::set_message_observer([this](HWND, UINT msg, WPARAM wp, LPARAM) {
            if (msg == WM_INITMENUPOPUP)
                menu = reinterpret_cast<HMENU>(wp);
        });
        pump();
    }

    // Feeds the steps to the window system whenever it would sleep, then
    // drains what is left. All of them must have run. A step that gives the
    // display no input to deliver ends the session, as nothing could happen.
    void run(std::vector<std::function<void()>> steps)
    {
        size_t next = 0;
        display().set_idle_handler([&] {
            if (next >= steps.size())
                return false; // the menu should have closed: end the session
            steps[next++]();
            return true;
        });
        pump();
        display().set_idle_handler({});
        EXPECT_EQ(next, steps.size());
    }

    // The open popup as the display sees it, or null.
    HeadlessDisplay::TopLevel const* popup()
    {
        for (winsys::TopLevelId id = 1; id < 64; ++id)
            if (auto* t = display().top_level(id);
                t && t->request.popup && !t->destroyed && t->mapped)
                return t;
        return nullptr;
    }
    POINT item_point(int item)
    {
        auto* p = popup();
        return {p->outer.left + text_left + 4, p->outer.top + item_middle(item)};
    }

    std::string text() { return testing_support::window_text(edit); }
    std::pair<DWORD, DWORD> sel() { return testing_support::edit_selection(edit); }

    void right_click_on_text()
    {
        POINT p = screen_point(edit, 60, 14);
        display().click(p.x, p.y, 3);
    }
    void key(unsigned vk, std::string text = {}, unsigned mods = 0)
    {
        display().key(vk, std::move(text), mods);
    }
};

TEST_F(MenuTest, OpensOnRightClickTheMenuKeyAndShiftF10AndEscapeClosesIt)
{
    struct Row {
        const char* name;
        std::function<void(MenuTest&)> open;
        bool at_pointer;
    } const rows[] = {
        {"right click", [](MenuTest& t) { t.right_click_on_text(); }, true},
        {"the Menu key", [](MenuTest& t) { t.key(VK_APPS); }, false},
        {"Shift+F10", [](MenuTest& t) { t.key(VK_F10, {}, winsys::mod_shift); }, false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        size_t log_start = display().log().size();
        row.open(*this);
        HeadlessDisplay::TopLevel const* shown = nullptr;
        run({[&] {
            shown = popup();
            ASSERT_NE(shown, nullptr);
            // The menu has the keyboard and the pointer while it is open.
            EXPECT_NE(GetFocus(), edit);
            EXPECT_NE(GetCapture(), nullptr);
            RECT box;
            GetWindowRect(edit, &box);
            POINT corner{shown->outer.left, shown->outer.top};
            if (row.at_pointer)
                EXPECT_EQ(corner, screen_point(edit, 60, 14));
            else // under the caret, in the box
                EXPECT_TRUE(box.contains(corner));
            key(VK_ESCAPE);
        }});
        EXPECT_EQ(popup(), nullptr);
        EXPECT_EQ(GetFocus(), edit);
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_EQ(text(), "hello big world");
        EXPECT_EQ(sel(), std::make_pair(DWORD(6), DWORD(9)));
        std::vector<std::string> log(display().log().begin() + log_start, display().log().end());
        EXPECT_NE(std::find(log.begin(), log.end(), "grab 2"), log.end());
        EXPECT_NE(std::find(log.begin(), log.end(), "ungrab 2"), log.end());
        // Each opening makes a popup of its own; the next one is 2 again only
        // in a fresh session, so start one.
        winsys::close_display();
        SetUp();
    }
}

TEST_F(MenuTest, ItemsAreEnabledOnlyWhenTheyApply)
{
    struct Row {
        const char* name;
        std::function<void(MenuTest&)> setup;
        bool enabled[6]; // Undo, Cut, Copy, Paste, Delete, Select All
    } const rows[] = {
        {"an empty box",
         [](MenuTest& t) { SetWindowText(t.edit, ""); },
         {false, false, false, true, false, false}},
        {"text without a selection",
         [](MenuTest& t) { SendMessage(t.edit, EM_SETSEL, 2, 2); },
         {false, false, false, true, false, true}},
        {"a selection", [](MenuTest&) {}, {false, true, true, true, true, true}},
        {"everything selected",
         [](MenuTest& t) { SendMessage(t.edit, EM_SETSEL, 0, -1); },
         {false, true, true, true, true, false}},
        {"after typing",
         [](MenuTest& t) {
             t.key('X', "x");
             pump();
         },
         {true, false, false, true, false, true}},
    };
    UINT const ids[6] = {WM_UNDO, WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR, EM_SETSEL};
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        SetWindowText(edit, "hello big world");
        SendMessage(edit, EM_SETSEL, 6, 9);
        row.setup(*this);
        right_click_on_text();
        run({[&] {
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(GetMenuItemCount(menu), 8);
            EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION), MF_SEPARATOR);
            EXPECT_EQ(GetMenuState(menu, 6, MF_BYPOSITION), MF_SEPARATOR);
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(GetMenuState(menu, ids[i], MF_BYCOMMAND) == 0, row.enabled[i])
                    << "item " << i;
            key(VK_ESCAPE);
        }});
    }
}

// Up and Down skip separators and disabled items (Undo is disabled here) and
// go round; Enter chooses; a mnemonic chooses its item at once.
TEST_F(MenuTest, KeysAndMnemonicsChooseItems)
{
    struct Row {
        const char* name;
        std::vector<std::pair<unsigned, std::string>> keys;
        std::string text;
        std::pair<DWORD, DWORD> sel;
        std::string clipboard;
    } const rows[] = {
        {"Down goes to the first enabled item",
         {{VK_DOWN, ""}, {VK_RETURN, ""}},
         "hello  world",
         {6, 6},
         "big"},
        {"Down twice",
         {{VK_DOWN, ""}, {VK_DOWN, ""}, {VK_RETURN, ""}},
         "hello big world",
         {6, 9},
         "big"},
        {"Up starts from the bottom",
         {{VK_UP, ""}, {VK_RETURN, ""}},
         "hello big world",
         {0, 15},
         "pasted"},
        {"Up skips the separator",
         {{VK_UP, ""}, {VK_UP, ""}, {VK_RETURN, ""}},
         "hello  world",
         {6, 6},
         "pasted"},
        {"Down goes round, past the disabled Undo",
         {{VK_DOWN, ""},
          {VK_DOWN, ""},
          {VK_DOWN, ""},
          {VK_DOWN, ""},
          {VK_DOWN, ""},
          {VK_DOWN, ""},
          {VK_RETURN, ""}},
         "hello  world",
         {6, 6},
         "big"},
        {"End, then Enter", {{VK_END, ""}, {VK_RETURN, ""}}, "hello big world", {0, 15}, "pasted"},
        {"Enter with nothing highlighted does nothing",
         {{VK_RETURN, ""}},
         "hello big world",
         {6, 9},
         "pasted"},
        {"t cuts", {{'T', "t"}}, "hello  world", {6, 6}, "big"},
        {"c copies", {{'C', "c"}}, "hello big world", {6, 9}, "big"},
        {"P pastes, in either case", {{'P', "P"}}, "hello pasted world", {12, 12}, "pasted"},
        {"d deletes", {{'D', "d"}}, "hello  world", {6, 6}, "pasted"},
        {"a selects all", {{'A', "a"}}, "hello big world", {0, 15}, "pasted"},
        {"the mnemonic of a disabled item does nothing",
         {{'U', "u"}, {VK_ESCAPE, ""}},
         "hello big world",
         {6, 9},
         "pasted"},
        {"a letter that is no mnemonic does nothing",
         {{'Q', "q"}, {VK_ESCAPE, ""}},
         "hello big world",
         {6, 9},
         "pasted"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        SetWindowText(edit, "hello big world");
        SendMessage(edit, EM_SETSEL, 6, 9);
        display().set_foreign_selection(Selection::clipboard, "pasted");
        right_click_on_text();
        std::vector<std::function<void()>> steps;
        for (auto const& [vk, text] : row.keys)
            steps.push_back([this, vk = vk, text = text] { key(vk, text); });
        run(steps);
        pump(); // a paste's answer
        EXPECT_EQ(popup(), nullptr);
        EXPECT_EQ(GetFocus(), edit);
        EXPECT_EQ(text(), row.text);
        EXPECT_EQ(sel(), row.sel);
        EXPECT_EQ(display().selection_text(Selection::clipboard), row.clipboard);
    }
}

TEST_F(MenuTest, AClickOutsideClosesItWithoutActing)
{
    struct Row {
        const char* name;
        std::function<POINT(MenuTest&)> where;
        int button;
    } const rows[] = {
        {"on the desktop",
         [](MenuTest&) {
             return POINT{900, 700};
         },
         1},
        {"on the edit box", [](MenuTest& t) { return t.screen_point(t.edit, 20, 14); }, 1},
        {"on the window's empty part", [](MenuTest& t) { return t.screen_point(t.top, 290, 20); },
         1},
        {"with the right button",
         [](MenuTest&) {
             return POINT{900, 700};
         },
         3},
        {"with the middle button",
         [](MenuTest&) {
             return POINT{900, 700};
         },
         2},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        SendMessage(edit, EM_SETSEL, 6, 9);
        right_click_on_text();
        run({[&] {
            POINT p = row.where(*this);
            ASSERT_FALSE(popup()->outer.width() > 0 && p.x >= popup()->outer.left &&
                         p.x < popup()->outer.right && p.y >= popup()->outer.top &&
                         p.y < popup()->outer.bottom);
            display().click(p.x, p.y, row.button);
        }});
        pump();
        EXPECT_EQ(popup(), nullptr);
        EXPECT_EQ(GetFocus(), edit);
        EXPECT_EQ(text(), "hello big world");
        EXPECT_EQ(sel(), std::make_pair(DWORD(6), DWORD(9)));
        EXPECT_EQ(display().selection_text(Selection::clipboard), "pasted");
    }
    // A click on a separator or a disabled item leaves the menu open.
    right_click_on_text();
    run({[&] {
             POINT p = item_point(undo_item);
             display().click(p.x, p.y);
         },
         [&] {
             EXPECT_NE(popup(), nullptr);
             key(VK_ESCAPE);
         }});
}

// The pointer lights the item under it in the highlight colours; a click on
// it chooses it. Items show their mnemonic underlined.
TEST_F(MenuTest, TheHoveredItemIsLitAndAClickChoosesIt)
{
    right_click_on_text();
    run({[&] {
             POINT p = item_point(copy_item);
             display().mouse_move(p.x, p.y);
         },
         [&] {
             auto* shown = popup();
             ASSERT_NE(shown, nullptr);
             cairo_surface_t* shot = display().screenshot();
             auto at = [&](int x, int item) {
                 return testing_support::pixel_at(shot, shown->outer.left + x,
                                                  shown->outer.top + item_middle(item));
             };
             EXPECT_EQ(at(frame + 2, copy_item), 0x0078D7u); // COLOR_HIGHLIGHT
             EXPECT_EQ(at(frame + 2, cut_item), 0xF0F0F0u);  // COLOR_MENU
             EXPECT_EQ(at(frame + 2, paste_item), 0xF0F0F0u);
             // The lit item's text is in the highlight text colour: on the
             // highlight's blue, only white ink has any red in it.
             int white = 0;
             for (int x = text_left; x < text_left + 30; ++x)
                 for (int dy = -4; dy <= 4; ++dy)
                     white += (testing_support::pixel_at(shot, shown->outer.left + x,
                                                         shown->outer.top + item_middle(copy_item) +
                                                             dy) >>
                               16) > 0x80;
             EXPECT_GT(white, 10);
             // "Select &All": some row under the text has ink under the A and
             // none under the other letters.
             PangoLayout* layout = winsys::make_layout("Select All", 1.0);
             PangoRectangle a;
             pango_layout_index_to_pos(layout, 7, &a);
             g_object_unref(layout);
             int a0 = text_left + PANGO_PIXELS(a.x), a1 = text_left + PANGO_PIXELS(a.x + a.width);
             int row_top = item_middle(select_all_item) - row_height() / 2;
             bool underlined = false;
             for (int y = row_top; y < row_top + row_height(); ++y) {
                 auto ink = [&](int x) {
                     return testing_support::pixel_at(shot, shown->outer.left + x,
                                                      shown->outer.top + y) != 0xF0F0F0u;
                 };
                 bool under_a = true, elsewhere = false;
                 for (int x = a0 + 1; x < a1 - 1; ++x)
                     under_a = under_a && ink(x);
                 for (int x = text_left; x < a0 - 8; ++x)
                     elsewhere = elsewhere || ink(x);
                 underlined = underlined || (under_a && !elsewhere);
             }
             EXPECT_TRUE(underlined);
             cairo_surface_destroy(shot);
             POINT p = item_point(copy_item);
             display().click(p.x, p.y);
         }});
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(display().selection_text(Selection::clipboard), "big");
    // Paste by the mouse.
    right_click_on_text();
    run({[&] {
        POINT p = item_point(paste_item);
        display().click(p.x, p.y);
    }});
    pump();
    EXPECT_EQ(text(), "hello big world");
    EXPECT_EQ(sel(), std::make_pair(DWORD(9), DWORD(9)));
}

TEST_F(MenuTest, NearTheScreensCornerTheMenuStaysOnTheScreen)
{
    auto f = HeadlessDisplay::frame;
    MoveWindow(top, 1024 - 250, 768 - 60, 300 + f.left + f.right, 200 + f.top + f.bottom, TRUE);
    pump();
    right_click_on_text();
    run({[&] {
        auto* shown = popup();
        ASSERT_NE(shown, nullptr);
        EXPECT_LE(shown->outer.right, 1024);
        EXPECT_LE(shown->outer.bottom, 768);
        EXPECT_GT(shown->outer.height(), 100);
        // And it still works where it went.
        POINT p = item_point(copy_item);
        display().click(p.x, p.y);
    }});
    EXPECT_EQ(display().selection_text(Selection::clipboard), "big");
}

// The menu's own loop ends whatever happens to the session around it.
TEST_F(MenuTest, TheMenuLoopEndsOnQuitDeactivationLossAndDestruction)
{
    // WM_QUIT closes the menu and still reaches the loop outside.
    right_click_on_text();
    size_t ran = 0;
    display().set_idle_handler([&] {
        if (ran++ == 0) {
            PostQuitMessage(3);
            display().key_up(VK_SHIFT); // the headless display needs something to wake up for
            return true;
        }
        return false;
    });
    MSG msg;
    BOOL r;
    while ((r = GetMessage(&msg, nullptr, 0, 0)) > 0)
        DispatchMessage(&msg);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(popup(), nullptr);
    display().set_idle_handler({});

    // Another window taking the activation closes it; the focus goes with the activation.
    right_click_on_text();
    run({[&] { display().deactivate(display().first_top_level()); }});
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);

    // The window destroyed under the open menu.
    display().activate(display().first_top_level());
    POINT p = screen_point(edit, 100, 14);
    display().click(p.x, p.y);
    pump();
    right_click_on_text();
    run({[&] {
        DestroyWindow(top);
        display().key_up(VK_SHIFT);
    }});
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(popup(), nullptr);

    // The display lost while it is open.
    top = make_top_level();
    edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 225, 30, top,
                          reinterpret_cast<HMENU>(7), nullptr, nullptr);
    pump();
    p = screen_point(edit, 100, 14);
    display().click(p.x, p.y, 3);
    display().set_idle_handler([] { return false; });
    while ((r = GetMessage(&msg, nullptr, 0, 0)) > 0)
        DispatchMessage(&msg);
    EXPECT_EQ(r, -1);
    EXPECT_TRUE(IsWindow(edit));
}

using MenuSession = testing_support::HeadlessTest;

TEST_F(MenuSession, MenusGoWithTheSessionThatMadeThem)
{
    HMENU menu = CreatePopupMenu();
    ASSERT_TRUE(AppendMenu(menu, MF_STRING, 1, "&One"));
    EXPECT_EQ(GetMenuItemCount(menu), 1);
    winsys::close_display();
    EXPECT_EQ(GetMenuItemCount(menu), -1);
    EXPECT_FALSE(AppendMenu(menu, MF_STRING, 2, "Two"));
    EXPECT_FALSE(DestroyMenu(menu));
    // The next session's menus have handles of their own: the stale one
    // still finds nothing.
    SetUp();
    HMENU next = CreatePopupMenu();
    EXPECT_NE(next, menu);
    EXPECT_EQ(GetMenuItemCount(menu), -1);
    EXPECT_EQ(GetMenuItemCount(next), 0);
}

} // namespace
