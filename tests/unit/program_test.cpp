// The whole program, from its entry to its exit code, on the headless
// display: its windows, the copy, the focus rules, the width limit, the
// closing order and the failure paths, checked through the window system's
// interface and the pixels on the screen.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "app/copy_app.h"
#include "frame/resource.h"
#include "tests/unit/headless_session.h"

using namespace testing_support;
using winsys::HeadlessDisplay;

namespace {

// Looks the handle up on each call, so it follows the current run. It gives null when there is no
// main window object, as after a finished run, so steps have to call it while the program is
// running.
HWND frame()
{
    return theApp.m_pMainWnd ? theApp.m_pMainWnd->GetSafeHwnd() : nullptr;
}
// Finds the child by its identifier at the time of the call. A control whose creation failed gives
// null, which the failure test below relies on.
HWND control(int id)
{
    return GetDlgItem(frame(), id);
}

std::string text_of(HWND hwnd)
{
    return window_text(hwnd);
}

// The centre of a control on the screen.
POINT centre(int id)
{
    // GetWindowRect answers in screen coordinates, the same ones the display's click takes, so no
    // conversion is needed. With the frame's client origin at (ox, oy), the edit box spans ox+25
    // to ox+250 and oy+25 to oy+55, and its centre comes out as (ox+137, oy+40) after integer
    // division.
    RECT r;
    GetWindowRect(control(id), &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void click_control(HeadlessDisplay& d, int id)
{
    POINT p = centre(id);
    d.click(p.x, p.y);
}

// Asks through the display rather than destroying the window, so the frame gets WM_CLOSE first and
// goes through the whole of closing_sequence.
void close_window(HeadlessDisplay& d)
{
    d.request_close(d.first_top_level());
}

// The pixels of a control's client area, row by row.
std::vector<std::uint32_t> client_pixels(HeadlessDisplay& d, int id)
{
    // A client rectangle starts at (0, 0), so right and bottom are its width and height.
    // ClientToScreen then supplies the offset into the screenshot. The result holds right * bottom
    // values: with a width of 200, pixel (3, 2) is element 2 * 200 + 3 = 403.
    RECT r;
    GetClientRect(control(id), &r);
    POINT o{0, 0};
    ClientToScreen(control(id), &o);
    // One screenshot serves all the pixels, so they show the same moment. The surface belongs to
    // this function and has to be destroyed after the last read.
    cairo_surface_t* shot = d.screenshot();
    std::vector<std::uint32_t> out;
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x)
            out.push_back(pixel_at(shot, o.x + x, o.y + y));
    cairo_surface_destroy(shot);
    return out;
}

// Records the closing messages of the frame and its controls, by name.
void trace_closing(std::vector<std::string>& trace)
{
    // The handles are looked up now, while the windows exist, because during closing they could no
    // longer be found by identifier. Call this from a step, before anything starts to close.
    std::map<HWND, std::string> names{{frame(), "frame"},
                                      {control(IDC_EDIT), "edit"},
                                      {control(IDC_LABEL), "label"},
                                      {control(IDC_COPY_BUTTON), "button"}};
    // The observer outlives this function, so it keeps its own copy of the names but only a
    // reference to the trace. The caller must keep the trace alive until it has replaced or
    // cleared the observer.
    winsys::set_message_observer([&trace, names](HWND hwnd, UINT msg, WPARAM wp, LPARAM) {
        auto name = names.count(hwnd) ? names.at(hwnd) : std::string("?");
        // WM_SHOWWINDOW counts only with a zero wParam, which means hiding. WM_QUIT belongs to no
        // window, so its entry carries the exit code from wParam instead of a name.
        if (msg == WM_CLOSE)
            trace.push_back("close " + name);
        else if (msg == WM_SHOWWINDOW && !wp)
            trace.push_back("hide " + name);
        else if (msg == WM_DESTROY)
            trace.push_back("destroy " + name);
        else if (msg == WM_NCDESTROY)
            trace.push_back("ncdestroy " + name);
        else if (msg == WM_QUIT)
            trace.push_back("quit " + std::to_string(wp));
    });
}

// The frame hears WM_DESTROY before its children, but its WM_NCDESTROY comes after theirs. The
// children go in creation order, each one finished before the next begins. The final 0 is the exit
// code carried by the quit message.
std::vector<std::string> const closing_sequence{
    "close frame",      "hide frame",      "destroy frame",   "destroy edit",
    "ncdestroy edit",   "destroy label",   "ncdestroy label", "destroy button",
    "ncdestroy button", "ncdestroy frame", "quit 0"};

} // namespace

TEST(Program, CreatesItsWindowsAsLaidOutAndShowsTheFrameOnlyThrough_ShowWindow)
{
    // The rows are in creation order, which the sibling walk below depends on. The rectangles are
    // relative to the frame's client area and include the control's border: the edit box is 250 -
    // 25 = 225 wide and 55 - 25 = 30 high.
    struct Expected {
        int id;
        const char* cls;
        const char* text;
        RECT client_rect;
    } const expected[] = {
        {IDC_EDIT, "EDIT", "", {25, 25, 250, 55}},
        {IDC_LABEL, "STATIC", "", {25, 60, 250, 90}},
        {IDC_COPY_BUTTON, "BUTTON", "Copy button", {25, 95, 150, 135}},
    };
    std::vector<std::string> log;
    auto result = run_program({[&](HeadlessDisplay& d) {
        HWND f = frame();
        // A failed ASSERT returns from the enclosing function, which here is the step's lambda, so
        // it ends this step and not the whole test.
        ASSERT_TRUE(IsWindow(f));
        char cls[64];
        RECT r;
        GetWindowRect(f, &r);
        EXPECT_EQ(r, (RECT{25, 25, 310, 255}));
        EXPECT_EQ(text_of(f), "Velmora");
        // The frame has already been shown when a step runs, so the visible bit is masked out
        // before the exact comparison.
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtr(f, GWL_STYLE)) & ~WS_VISIBLE,
                  WS_OVERLAPPEDWINDOW);
        EXPECT_TRUE(GetWindowLongPtr(f, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
        auto const* top = d.top_level(d.first_top_level());
        ASSERT_NE(top, nullptr);
        // The display's own record must agree with GetWindowRect above. The numbers match one to
        // one because run_program uses a scale of 1.0.
        EXPECT_EQ(top->outer, (winsys::IRect{25, 25, 310, 255}));
        // Comparing the whole list proves that the frame got exactly one show command, not merely
        // that the last one was right.
        EXPECT_EQ(top->show_commands, std::vector<int>{SW_SHOWDEFAULT});
        EXPECT_EQ(top->title, "Velmora");

        // Children in creation order, edit box first.
        HWND child = GetWindow(f, GW_CHILD);
        // Each child is reached in two ways, as the next sibling and by its identifier, and both
        // must give the same window. This checks order and identifiers together, and the null
        // after the loop rules out a fourth child.
        for (auto const& e : expected) {
            SCOPED_TRACE(e.cls);
            ASSERT_EQ(child, control(e.id));
            GetClassName(child, cls, sizeof cls);
            EXPECT_STREQ(cls, e.cls);
            EXPECT_EQ(text_of(child), e.text);
            EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtr(child, GWL_STYLE)), 0x50800000u);
            EXPECT_EQ(GetWindowLongPtr(child, GWL_EXSTYLE), 0);
            GetWindowRect(child, &r);
            POINT o{0, 0};
            ClientToScreen(f, &o);
            // Subtracting the client origin turns the screen rectangle into the frame's client
            // coordinates, the ones used in the table.
            EXPECT_EQ((RECT{r.left - o.x, r.top - o.y, r.right - o.x, r.bottom - o.y}),
                      e.client_rect);
            child = GetWindow(child, GW_HWNDNEXT);
        }
        EXPECT_EQ(child, nullptr);
        close_window(d);
    }});
    EXPECT_EQ(result.exit_code, 0);
    // Created hidden: the first show command comes after the frame exists.
    ASSERT_GE(result.display_log.size(), 2u);
    EXPECT_EQ(result.display_log[0], "create 1 Velmora");
    EXPECT_EQ(result.display_log[1], "show 1 10");
}

TEST(Program, CopiesTheEditBoxTextIntoTheLabelOnEachPress)
{
    // The idle handler runs one step per call. A step therefore sends its input last, and the next
    // step checks the effect once the program has handled it.
    auto result = run_program({
        [](HeadlessDisplay& d) {
            click_control(d, IDC_EDIT);
            d.type("Hello, world");
        },
        [](HeadlessDisplay& d) {
            EXPECT_EQ(text_of(control(IDC_EDIT)), "Hello, world");
            EXPECT_EQ(text_of(control(IDC_LABEL)), ""); // typing alone copies nothing
            click_control(d, IDC_COPY_BUTTON);
        },
        [](HeadlessDisplay& d) {
            EXPECT_EQ(text_of(control(IDC_LABEL)), "Hello, world");
            // The label shows exactly what the edit box shows: same pixels,
            // once the edit box has no caret in it.
            SetFocus(frame());
            // The frame's outer rectangle starts at (25, 25), so this takes the pointer off the
            // window before the pixels are compared.
            d.mouse_move(5, 5);
        },
        [](HeadlessDisplay& d) {
            auto edit = client_pixels(d, IDC_EDIT);
            auto label = client_pixels(d, IDC_LABEL);
            ASSERT_EQ(edit.size(), label.size());
            // Same text positions: compare the ink, not the backgrounds.
            int differing = 0, ink = 0;
            // The two controls have different background colours, so equal text would still give
            // unequal raw pixels. Each pixel is first reduced to ink or no ink against its own
            // background, and a position counts as differing when only one control has ink there.
            for (size_t i = 0; i < edit.size(); ++i) {
                bool edit_ink = edit[i] != GetSysColor(COLOR_WINDOW);
                bool label_ink = label[i] != GetSysColor(COLOR_BTNFACE);
                ink += edit_ink;
                differing += edit_ink != label_ink;
            }
            // Guards the next check: two blank controls would also have no differing pixels.
            EXPECT_GT(ink, 50);
            EXPECT_EQ(differing, 0);
            // A second press without editing shows the same text.
            click_control(d, IDC_COPY_BUTTON);
        },
        [](HeadlessDisplay& d) {
            EXPECT_EQ(text_of(control(IDC_LABEL)), "Hello, world");
            // Clicks on the label and the edit box copy nothing.
            click_control(d, IDC_EDIT);
            // The click lands in the middle of the box, so End moves the caret behind the text and
            // the exclamation mark is appended rather than inserted.
            d.key(VK_END);
            d.type("!");
            click_control(d, IDC_LABEL);
        },
        [](HeadlessDisplay& d) {
            EXPECT_EQ(text_of(control(IDC_EDIT)), "Hello, world!");
            EXPECT_EQ(text_of(control(IDC_LABEL)), "Hello, world");
            close_window(d);
        },
    });
    EXPECT_EQ(result.exit_code, 0);
}

TEST(Program, AnEmptyEditBoxEmptiesTheLabel)
{
    auto result = run_program({
        [](HeadlessDisplay& d) {
            click_control(d, IDC_EDIT);
            d.type("ab");
            click_control(d, IDC_COPY_BUTTON);
        },
        [](HeadlessDisplay& d) {
            // Shows that the label really held text, so finding it empty later can only come from
            // the second copy.
            EXPECT_EQ(text_of(control(IDC_LABEL)), "ab");
            click_control(d, IDC_EDIT);
            d.key(VK_END);
            // One Backspace for each of the two letters typed; End above has put the caret behind
            // them.
            d.key(VK_BACK);
            d.key(VK_BACK);
            click_control(d, IDC_COPY_BUTTON);
        },
        [](HeadlessDisplay& d) {
            EXPECT_EQ(text_of(control(IDC_EDIT)), "");
            EXPECT_EQ(text_of(control(IDC_LABEL)), "");
            close_window(d);
        },
    });
    EXPECT_EQ(result.exit_code, 0);
}

TEST(Program, KeysGoToTheFrameUntilAClickIntoTheEditBoxAndAgainAfterReactivation)
{
    auto result = run_program({
        [](HeadlessDisplay& d) {
            // At start the frame itself has the focus: typing does nothing.
            EXPECT_EQ(GetFocus(), frame());
            d.type("lost");
            d.key(VK_TAB);
            d.key(VK_F1);
            d.key(VK_RETURN, "\r");
        },
        [](HeadlessDisplay& d) {
            EXPECT_EQ(text_of(control(IDC_EDIT)), "");
            EXPECT_EQ(text_of(control(IDC_LABEL)), ""); // Enter is no default button
            EXPECT_EQ(GetFocus(), frame());             // no Tab navigation
            // Clicks on the label and on the empty client area change nothing.
            click_control(d, IDC_LABEL);
            POINT empty{0, 0};
            ClientToScreen(frame(), &empty);
            // The lowest control ends at client y = 135 and the frame's client area goes on below
            // it, so (200, 180) hits the frame itself and no child.
            d.click(empty.x + 200, empty.y + 180);
        },
        [](HeadlessDisplay& d) {
            EXPECT_EQ(GetFocus(), frame());
            click_control(d, IDC_EDIT);
            d.type("kept");
        },
        [](HeadlessDisplay& d) {
            EXPECT_EQ(GetFocus(), control(IDC_EDIT));
            EXPECT_EQ(text_of(control(IDC_EDIT)), "kept");
            // Another program takes the focus, then ours comes back.
            d.deactivate(d.first_top_level());
            d.activate(d.first_top_level());
            // Reactivation gives the focus to the frame and not back to the edit box, so these
            // letters must leave "kept" unchanged.
            d.type("lost");
        },
        [](HeadlessDisplay& d) {
            EXPECT_EQ(GetFocus(), frame());
            EXPECT_EQ(text_of(control(IDC_EDIT)), "kept");
            close_window(d);
        },
    });
    EXPECT_EQ(result.exit_code, 0);
}

TEST(Program, SpaceOnTheFocusedButtonPressesItOnKeyDownAndClicksOnKeyUp)
{
    auto result = run_program({
        [](HeadlessDisplay& d) {
            click_control(d, IDC_EDIT);
            d.type("via space");
            click_control(d, IDC_COPY_BUTTON);
            d.key(VK_END); // the button has the focus now: keys other than Space do nothing
        },
        [](HeadlessDisplay& d) {
            EXPECT_EQ(GetFocus(), control(IDC_COPY_BUTTON));
            // The mouse click in the first step has already copied this text. Clearing the label
            // makes sure that what appears later comes from the Space key.
            SetWindowText(control(IDC_LABEL), "");
            // The key is pressed and released in separate steps, so the state between them can be
            // seen: the button is pushed but nothing is copied yet.
            d.key_down(VK_SPACE, " ");
        },
        [](HeadlessDisplay& d) {
            EXPECT_TRUE(SendMessage(control(IDC_COPY_BUTTON), BM_GETSTATE, 0, 0) & BST_PUSHED);
            EXPECT_EQ(text_of(control(IDC_LABEL)), "");
            d.key_up(VK_SPACE);
        },
        [](HeadlessDisplay& d) {
            EXPECT_FALSE(SendMessage(control(IDC_COPY_BUTTON), BM_GETSTATE, 0, 0) & BST_PUSHED);
            EXPECT_EQ(text_of(control(IDC_LABEL)), "via space");
            close_window(d);
        },
    });
    EXPECT_EQ(result.exit_code, 0);
}

TEST(Program, TypingStopsWhenTheEditBoxIsFullAndNothingScrolls)
{
    int maxtext = 0;
    std::vector<std::uint32_t> start_pixels;
    auto result = run_program({
        [&](HeadlessDisplay& d) {
            click_control(d, IDC_EDIT);
            d.type("Wide");
        },
        [&](HeadlessDisplay& d) {
            // Taken before the long input, as the reference for the check that the text has not
            // scrolled.
            start_pixels = client_pixels(d, IDC_EDIT);
            // The edit box reports a refused character to its parent through WM_COMMAND, with the
            // notification code in the high word of wParam.
            winsys::set_message_observer([&](HWND, UINT msg, WPARAM wp, LPARAM) {
                if (msg == WM_COMMAND && HIWORD(wp) == EN_MAXTEXT)
                    ++maxtext;
            });
            d.type(std::string(80, 'W'));
        },
        [&](HeadlessDisplay& d) {
            // The observer stays installed until it is replaced, and it refers to a local counter,
            // so it has to go before the test returns.
            winsys::set_message_observer(nullptr);
            std::string text = text_of(control(IDC_EDIT));
            // 84 characters are sent in all, 4 plus 80. How many fit depends on the glyph widths,
            // so the test accepts 11 to 59 instead of an exact count.
            EXPECT_LT(text.size(), 60u);
            EXPECT_GT(text.size(), 10u);
            EXPECT_EQ(text.substr(0, 4), "Wide");
            EXPECT_GT(maxtext, 0);
            // The start of the text has not moved: the first letters' pixels are unchanged.
            auto now = client_pixels(d, IDC_EDIT);
            RECT r;
            GetClientRect(control(IDC_EDIT), &r);
            // Only the first 20 columns are compared, since further right the new letters change
            // the picture. The index follows the row-by-row order of client_pixels.
            for (int y = 0; y < r.bottom; ++y)
                for (int x = 0; x < 20; ++x)
                    ASSERT_EQ(now[y * r.right + x], start_pixels[y * r.right + x]) << x << "," << y;
            close_window(d);
        },
    });
    EXPECT_EQ(result.exit_code, 0);
}

TEST(Program, ClosingHidesThenDestroysParentFirstPostsQuitAndExitsZero)
{
    std::vector<std::string> trace;
    auto result = run_program({[&](HeadlessDisplay& d) {
        // Must come before the close request, so that the observer sees the first WM_CLOSE and the
        // names are taken from living windows.
        trace_closing(trace);
        close_window(d);
    }});
    // The observer holds a reference to the local trace, so it is cleared before the trace goes
    // out of scope.
    winsys::set_message_observer(nullptr);
    EXPECT_EQ(result.exit_code, 0);
    // The quit is posted while the frame handles its last message, from which
    // the framework goes on to delete the frame object.
    EXPECT_EQ(trace, closing_sequence);
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    // The display saw the window hidden, then destroyed, and nothing after.
    auto hide = std::find(result.display_log.begin(), result.display_log.end(), "show 1 0");
    auto destroy = std::find(result.display_log.begin(), result.display_log.end(), "destroy 1");
    ASSERT_NE(destroy, result.display_log.end());
    // Also fails if the window was never hidden: hide would then be the end iterator, which is not
    // less than destroy. The assertion above has already ruled out a missing destroy entry.
    EXPECT_LT(hide, destroy);
    EXPECT_EQ(result.stderr_text, "");
}

// A session-ending signal closes the program as closing its window does, on
// the headless display too: the same messages in the same order, exit 0.
TEST(Program, SessionEndingSignalsCloseItAsClosingTheWindowDoes)
{
    // Each signal gets a complete run of its own with a fresh display and trace. The step never
    // asks for the window to close, so the signal alone has to end the program.
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        std::vector<std::string> trace;
        auto result = run_program({[&](HeadlessDisplay&) {
            trace_closing(trace);
            // Blocked while the window system runs: it waits for the loop.
            kill(getpid(), sig);
        }});
        winsys::set_message_observer(nullptr);
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_EQ(trace, closing_sequence);
        EXPECT_NE(std::find(result.display_log.begin(), result.display_log.end(), "destroy 1"),
                  result.display_log.end());
        EXPECT_EQ(result.stderr_text, "");
    }
}

TEST(Program, AFrameThatCannotBeCreatedEndsTheProgramWithOneLineAndExitCodeOne)
{
    // The hook runs after the display is installed and before the program's entry, so the first
    // creation to fail is the frame. The step exists only to report a failure if the program gets
    // as far as running it.
    auto result =
        run_program({[](HeadlessDisplay&) { ADD_FAILURE() << "the program should not run"; }},
                    {"velmora"}, [] { winsys::fail_window_creation(1); });
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    ASSERT_FALSE(result.stderr_text.empty());
    // The first line break must also be the last character, which means exactly one line. For
    // "velmora: x\n", 11 characters long, it is found at index 10.
    EXPECT_EQ(result.stderr_text.find('\n'), result.stderr_text.size() - 1) << result.stderr_text;
    // With a start position of 0, rfind can only match at the very beginning, so this is a prefix
    // test.
    EXPECT_EQ(result.stderr_text.rfind("velmora: ", 0), 0u) << result.stderr_text;
    EXPECT_EQ(std::count(result.display_log.begin(), result.display_log.end(), "show 1 10"), 0);
}

TEST(Program, AControlThatCannotBeCreatedLeavesASafeObjectWithoutAWindow)
{
    // The second creation is the edit box: the copy then reads an empty text.
    auto result = run_program({
                                  [](HeadlessDisplay& d) {
                                      EXPECT_EQ(control(IDC_EDIT), nullptr);
                                      ASSERT_NE(control(IDC_LABEL), nullptr);
                                      // Gives the label a text of its own, so that the copy from
                                      // the missing edit box has a visible effect.
                                      SetWindowText(control(IDC_LABEL), "before");
                                      click_control(d, IDC_COPY_BUTTON);
                                  },
                                  [](HeadlessDisplay& d) {
                                      EXPECT_EQ(text_of(control(IDC_LABEL)), "");
                                      close_window(d);
                                  },
                              },
                              {"velmora"}, [] { winsys::fail_window_creation(2); });
    EXPECT_EQ(result.exit_code, 0);
}

TEST(Program, ShowsTheFrameInTheStartUpShowStateAndIgnoresArguments)
{
    // The value is the text of the WINSYS_SHOW variable, with null for not set. The rows cover a
    // short name, a full constant name, a number and a word that is not recognised, which falls
    // back to SW_SHOWDEFAULT.
    struct Row {
        const char* name;
        const char* value;
        int command;
        bool minimized;
        bool maximized;
    } const rows[] = {
        {"unset", nullptr, SW_SHOWDEFAULT, false, false},
        {"minimized", "minimized", SW_SHOWMINIMIZED, true, false},
        {"maximized", "SW_SHOWMAXIMIZED", SW_SHOWMAXIMIZED, false, true},
        {"number", "7", SW_SHOWMINNOACTIVE, true, false},
        {"unknown", "sideways", SW_SHOWDEFAULT, false, false},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        // The variable has to be in place before the run starts. The last argument of setenv makes
        // it replace the value left by the previous row.
        if (row.value)
            setenv("WINSYS_SHOW", row.value, 1);
        else
            unsetenv("WINSYS_SHOW");
        auto result = run_program({[&](HeadlessDisplay& d) {
                                      auto const* top = d.top_level(d.first_top_level());
                                      EXPECT_EQ(top->show_commands, std::vector<int>{row.command});
                                      EXPECT_EQ(top->minimized, row.minimized);
                                      // The step checks the state on both sides, in the display's
                                      // record and through the window functions.
                                      EXPECT_EQ(IsIconic(frame()), row.minimized);
                                      EXPECT_EQ(IsZoomed(frame()), row.maximized);
                                      close_window(d);
                                  }},
                                  {"velmora", "--ignored", "arguments"});
        EXPECT_EQ(result.exit_code, 0);
        bool warned = result.stderr_text.find("WINSYS_SHOW") != std::string::npos;
        // Comparing two truth values covers both directions: the unknown word must be mentioned on
        // the error stream, and the other rows must not cause a warning.
        EXPECT_EQ(warned, std::string(row.name) == "unknown") << result.stderr_text;
    }
    // The environment belongs to the whole test process, and other tests expect the default show
    // command.
    unsetenv("WINSYS_SHOW");
}

TEST(Program, DrawsTheBorderedControlsAndAnEmptyLabelAtStart)
{
    auto result = run_program({[](HeadlessDisplay& d) {
        d.write_png(::testing::TempDir() + "velmora-start.png");
        cairo_surface_t* shot = d.screenshot();
        POINT o{0, 0};
        ClientToScreen(frame(), &o);
        auto const black = GetSysColor(COLOR_WINDOWFRAME);
        struct Box {
            const char* name;
            RECT r;
        } const boxes[] = {{"edit", {25, 25, 250, 55}},
                           {"label", {25, 60, 250, 90}},
                           {"button", {25, 95, 150, 135}}};
        for (auto const& b : boxes) {
            SCOPED_TRACE(b.name);
            // Moves the box from client to screen coordinates. Right and bottom lie one past the
            // last pixel: the edit box covers client columns 25 to 249, so its right border is at
            // right - 1.
            RECT r{o.x + b.r.left, o.y + b.r.top, o.x + b.r.right, o.y + b.r.bottom};
            // A one-pixel frame exactly on the rectangle's edge ...
            for (int x = r.left; x < r.right; ++x) {
                ASSERT_EQ(pixel_at(shot, x, r.top), black) << x;
                ASSERT_EQ(pixel_at(shot, x, r.bottom - 1), black) << x;
            }
            for (int y = r.top; y < r.bottom; ++y) {
                ASSERT_EQ(pixel_at(shot, r.left, y), black) << y;
                ASSERT_EQ(pixel_at(shot, r.right - 1, y), black) << y;
            }
            // ... and not outside it.
            EXPECT_NE(pixel_at(shot, r.left - 1, r.top + 5), black);
            EXPECT_NE(pixel_at(shot, r.right, r.top + 5), black);
            EXPECT_NE(pixel_at(shot, r.left + 5, r.top - 1), black);
            EXPECT_NE(pixel_at(shot, r.left + 5, r.bottom), black);
        }
        // The label is empty: one flat colour inside its frame.
        std::uint32_t fill = pixel_at(shot, o.x + 26, o.y + 61);
        // The label spans 25 to 250 and 60 to 90. Leaving out its one-pixel border gives columns
        // 26 to 248 and rows 61 to 88.
        for (int y = o.y + 61; y < o.y + 89; ++y)
            for (int x = o.x + 26; x < o.x + 249; ++x)
                ASSERT_EQ(pixel_at(shot, x, y), fill) << x << "," << y;
        // The button has its caption: dark pixels in its middle.
        int ink = 0;
        // The area keeps clear of the button's border, which would otherwise count as ink. A pixel
        // is dark when the top bit of each of its three colour bytes is clear, so each is below
        // 128: 0x404040 counts, 0xC0C0C0 does not.
        for (int y = o.y + 100; y < o.y + 130; ++y)
            for (int x = o.x + 40; x < o.x + 135; ++x)
                ink += (pixel_at(shot, x, y) & 0x808080) == 0;
        EXPECT_GT(ink, 20);
        // The client area starts inside the sunken client edge.
        auto const* top = d.top_level(d.first_top_level());
        // The client edge takes two pixels on the left and at the top. Its outermost pixel has the
        // shadow colour, and the first client pixel has the window background.
        EXPECT_EQ(o.x, top->content.left + 2);
        EXPECT_EQ(o.y, top->content.top + 2);
        EXPECT_EQ(pixel_at(shot, top->content.left, top->content.top),
                  GetSysColor(COLOR_BTNSHADOW));
        EXPECT_EQ(pixel_at(shot, o.x, o.y), GetSysColor(COLOR_WINDOW));
        cairo_surface_destroy(shot);
        close_window(d);
    }});
    EXPECT_EQ(result.exit_code, 0);
}
