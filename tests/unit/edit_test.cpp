// The edit box on its own, on the headless display: keys, clicks, the
// clipboard, undo, input methods and text of any script, checked through what
// the box reports (text, EM_GETSEL, notifications), what the display was
// asked (clipboard, caret position) and the pixels it drew.
#include <pango/pangocairo.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/unit/headless_session.h"
#include "winsys/core/observer.h"
#include "winsys/look/theme.h"

namespace {

using testing_support::pump;
using winsys::HeadlessDisplay;
using winsys::mod_alt;
using winsys::mod_control;
using winsys::mod_shift;
using winsys::Selection;

constexpr int box_id = 7;
// The program's edit box: 225 x 30 with a border.
constexpr RECT box{10, 10, 235, 40};

// Some texts, spelt out: no source-encoding surprises.
const std::string e_acute = "e\xCC\x81"; // e + U+0301
const std::string family =
    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"; // ZWJ sequence
const std::string ki = "\xE0\xA4\x95\xE0\xA4\xBF";                              // Devanagari KA + I
const std::string ka = "\xE0\xA4\x95";
const std::string shalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"; // Hebrew
const std::string salam = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85";  // Arabic

int text_width(std::string const& text)
{
    PangoLayout* layout = winsys::make_layout(text, 1.0);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    return logical.width;
}

// Where the caret for index is drawn, in the box's client coordinates.
int index_x(std::string const& text, size_t index)
{
    PangoLayout* layout = winsys::make_layout(text, 1.0);
    PangoRectangle pos;
    pango_layout_get_cursor_pos(layout, static_cast<int>(index), &pos, nullptr);
    g_object_unref(layout);
    return 2 + PANGO_PIXELS(pos.x);
}

class EditTest : public testing_support::HeadlessTest {
public:
    // Steps in the tables drive the fixture from outside.
    using HeadlessTest::display;
    using HeadlessTest::screen_point;

    HWND top = nullptr;
    HWND edit = nullptr;

    void SetUp() override
    {
        HeadlessTest::SetUp();
        top = make_top_level();
        fresh_box("");
    }

    // A new box with the focus, the caret after start.
    void fresh_box(std::string const& start)
    {
        if (edit)
            DestroyWindow(edit);
        edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, box.left, box.top,
                              box.width(), box.height(), top,
                              reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(box_id)), nullptr,
                              nullptr);
        pump();
        click(0);
        if (!start.empty())
            commit(start);
        messages.clear();
    }

    std::string text() { return testing_support::window_text(edit); }
    std::pair<DWORD, DWORD> sel() { return testing_support::edit_selection(edit); }
    int notifications(UINT code)
    {
        int n = 0;
        for (MSG const& m : messages)
            n += m.message == WM_COMMAND && HIWORD(m.wParam) == code && LOWORD(m.wParam) == box_id;
        return n;
    }
    int room()
    {
        RECT f;
        SendMessage(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&f));
        return f.width();
    }
    POINT at(size_t index) { return screen_point(edit, index_x(text(), index), 14); }
    // The caret as the display was told of it, in surface coordinates.
    winsys::IRect caret() { return display().top_level(display().first_top_level())->caret; }

    // Input.
    void key(WPARAM vk, unsigned mods = 0)
    {
        display().key(static_cast<unsigned>(vk), {}, mods);
        pump();
    }
    void type(std::string const& s)
    {
        display().type(s);
        pump();
    }
    void commit(std::string const& s)
    {
        display().commit_text(s);
        pump();
    }
    void click(size_t index, int button = 1, unsigned mods = 0)
    {
        POINT p = at(index);
        display().click(p.x, p.y, button, mods);
        pump();
    }
    void double_click(size_t index)
    {
        POINT p = at(index);
        display().mouse_down(p.x, p.y);
        display().mouse_up(p.x, p.y);
        display().mouse_down(p.x, p.y);
        pump();
    }
    void release(size_t index)
    {
        POINT p = at(index);
        display().mouse_up(p.x, p.y);
        pump();
    }
    void drag(size_t from, size_t to)
    {
        POINT a = at(from), b = at(to);
        display().mouse_down(a.x, a.y);
        display().mouse_move(b.x, b.y);
        display().mouse_up(b.x, b.y);
        pump();
    }
    void paste_foreign(std::string const& s)
    {
        display().set_foreign_selection(Selection::clipboard, s);
        key('V', mod_control);
    }
};

using Steps = std::function<void(EditTest&)>;

struct EditCase {
    const char* name;
    std::string start; // committed first; the caret is then at its end
    Steps steps;
    std::string text;
    DWORD sel_start;
    DWORD sel_end;
};

void run_cases(EditTest& t, std::vector<EditCase> const& cases)
{
    for (EditCase const& c : cases) {
        SCOPED_TRACE(c.name);
        t.fresh_box(c.start);
        c.steps(t);
        EXPECT_EQ(t.text(), c.text);
        EXPECT_EQ(t.sel(), std::make_pair(c.sel_start, c.sel_end));
    }
}

Steps keys(std::vector<std::pair<WPARAM, unsigned>> list)
{
    return [list](EditTest& t) {
        for (auto [vk, mods] : list)
            t.key(vk, mods);
    };
}

Steps then(Steps a, Steps b)
{
    return [a, b](EditTest& t) {
        a(t);
        b(t);
    };
}

Steps typed(std::string s)
{
    return [s](EditTest& t) { t.type(s); };
}

constexpr unsigned none = 0;
constexpr unsigned ctrl = mod_control;
constexpr unsigned shift = mod_shift;

TEST_F(EditTest, KeysMoveSelectAndEdit)
{
    run_cases(
        *this,
        {
            {"typing inserts at the caret", "abc", then(keys({{VK_LEFT, none}}), typed("X")),
             "abXc", 3, 3},
            {"Shift+Left selects, typing replaces the selection", "hello",
             then(keys({{VK_LEFT, shift}, {VK_LEFT, shift}}), typed("p!")), "help!", 5, 5},
            {"Shift+Home selects to the start", "hello", keys({{VK_LEFT, none}, {VK_HOME, shift}}),
             "hello", 0, 4},
            {"Shift+End selects to the end", "hello",
             keys({{VK_HOME, none}, {VK_RIGHT, none}, {VK_END, shift}}), "hello", 1, 5},
            {"Shift+Right after Shift+Left shrinks the selection", "hello",
             keys({{VK_LEFT, shift}, {VK_LEFT, shift}, {VK_RIGHT, shift}}), "hello", 4, 5},
            {"Left collapses a selection to its start", "hello",
             keys({{VK_LEFT, shift}, {VK_LEFT, shift}, {VK_LEFT, none}}), "hello", 3, 3},
            {"Right collapses a selection to its end", "hello",
             keys({{VK_HOME, shift}, {VK_RIGHT, none}}), "hello", 5, 5},
            {"Home drops the selection", "hello", keys({{VK_LEFT, shift}, {VK_HOME, none}}),
             "hello", 0, 0},
            {"Ctrl+A selects everything", "hello", keys({{'A', ctrl}}), "hello", 0, 5},
            {"typing over Ctrl+A replaces everything", "hello",
             then(keys({{'A', ctrl}}), typed("x")), "x", 1, 1},
            {"Ctrl+Left goes to word starts", "hello big world",
             keys({{VK_LEFT, ctrl}, {VK_LEFT, ctrl}}), "hello big world", 6, 6},
            {"Ctrl+Right goes to word ends", "hello big world",
             keys({{VK_HOME, none}, {VK_RIGHT, ctrl}, {VK_RIGHT, ctrl}}), "hello big world", 9, 9},
            {"Ctrl+Shift+Left selects a word", "hello big world", keys({{VK_LEFT, ctrl | shift}}),
             "hello big world", 10, 15},
            {"Ctrl+Backspace deletes back to the word start", "hello big world",
             keys({{VK_BACK, ctrl}, {VK_BACK, ctrl}}), "hello ", 6, 6},
            {"Ctrl+Delete deletes to the word end", "hello big world",
             keys({{VK_HOME, none}, {VK_DELETE, ctrl}}), " big world", 0, 0},
            {"a hyphen separates words", "big-world", keys({{VK_BACK, ctrl}}), "big-", 4, 4},
            {"Backspace deletes the selection", "hello",
             keys({{VK_LEFT, shift}, {VK_LEFT, shift}, {VK_BACK, none}}), "hel", 3, 3},
            {"Delete deletes forward", "hello", keys({{VK_HOME, none}, {VK_DELETE, none}}), "ello",
             0, 0},
            {"Backspace at the start does nothing", "hi", keys({{VK_HOME, none}, {VK_BACK, none}}),
             "hi", 0, 0},
            {"Ctrl+letters type nothing", "",
             [](EditTest& t) {
                 t.display().key('Q', "q", ctrl);
                 pump();
             },
             "", 0, 0},
        });
}

TEST_F(EditTest, TheCaretMovesOverWholeGraphemeClusters)
{
    run_cases(*this, {
                         {"Right steps over e and its accent", e_acute + "x",
                          keys({{VK_HOME, none}, {VK_RIGHT, none}}), e_acute + "x", 3, 3},
                         {"Backspace takes e with its accent", "x" + e_acute,
                          keys({{VK_BACK, none}}), "x", 1, 1},
                         {"Delete takes e with its accent", e_acute + "x",
                          keys({{VK_HOME, none}, {VK_DELETE, none}}), "x", 0, 0},
                         {"an emoji ZWJ sequence is one step", "a" + family + "b",
                          keys({{VK_HOME, none}, {VK_RIGHT, none}, {VK_RIGHT, none}}),
                          "a" + family + "b", 19, 19},
                         {"Backspace takes an emoji sequence whole", "a" + family,
                          keys({{VK_BACK, none}}), "a", 1, 1},
                         {"Shift+Left selects a whole emoji sequence", "a" + family,
                          keys({{VK_LEFT, shift}}), "a" + family, 1, 19},
                         {"Devanagari consonant and vowel sign are one step", ki + "x",
                          keys({{VK_HOME, none}, {VK_RIGHT, none}}), ki + "x", 6, 6},
                         // Indic clusters are spelt character by character: Backspace takes
                         // the vowel sign and leaves the consonant.
                         {"Backspace takes a Devanagari vowel sign alone", ki,
                          keys({{VK_BACK, none}}), ka, 3, 3},
                         {"a click inside a cluster lands on its edge", e_acute + e_acute,
                          [](EditTest& t) {
                              POINT p = t.screen_point(t.edit, index_x(t.text(), 3) - 1, 14);
                              t.display().click(p.x, p.y);
                              pump();
                          },
                          e_acute + e_acute, 3, 3},
                         {"combining marks typed one by one join their letter", "",
                          [](EditTest& t) {
                              t.type("e\xCC\x81");
                              t.key(VK_LEFT);
                          },
                          e_acute, 0, 0},
                     });
}

// In right-to-left text Left still moves left on the screen, which is forwards
// in the text; the caret visits every cursor position once, in screen order.
TEST_F(EditTest, ArrowsMoveVisuallyThroughRightToLeftAndMixedText)
{
    struct Row {
        const char* name;
        std::string text;
        size_t positions; // cursor positions in the text
    } const rows[] = {
        {"Latin", "abc", 4},
        {"Hebrew", shalom, 5},
        {"Arabic", salam, 5},
        {"Hebrew inside Latin", "ab " + shalom + " cd", 11},
        {"Latin inside Hebrew", shalom + " ab " + shalom, 13},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_box(row.text);
        for (WPARAM arrow : {VK_RIGHT, VK_LEFT}) {
            // Go to that end of the line, then walk to the other one.
            for (size_t i = 0; i < row.positions; ++i)
                key(arrow == VK_RIGHT ? VK_LEFT : VK_RIGHT);
            std::vector<int> xs{caret().left};
            for (size_t i = 0; i < row.positions + 1; ++i) {
                key(arrow);
                xs.push_back(caret().left);
            }
            // positions - 1 steps, each one further in the arrow's direction; then it stays.
            for (size_t i = 1; i < row.positions; ++i)
                if (arrow == VK_RIGHT)
                    EXPECT_GT(xs[i], xs[i - 1]) << "step " << i;
                else
                    EXPECT_LT(xs[i], xs[i - 1]) << "step " << i;
            EXPECT_EQ(xs.back(), xs[row.positions - 1]);
            EXPECT_EQ(text(), row.text);
        }
    }
    // In plain Hebrew the caret starts at the end of the text, on the left.
    fresh_box(shalom);
    key(VK_RIGHT);
    EXPECT_EQ(sel(), std::make_pair(DWORD(6), DWORD(6)));
    key(VK_HOME);
    key(VK_LEFT);
    EXPECT_EQ(sel(), std::make_pair(DWORD(2), DWORD(2)));
}

// A selection that crosses a change of direction is drawn over exactly the
// characters it holds, wherever they are on the screen.
TEST_F(EditTest, ASelectionAcrossDirectionsLightsExactlyItsCharacters)
{
    std::string s = "abc " + shalom;
    fresh_box(s);
    SendMessage(edit, EM_SETSEL, 2, 6); // "c", the space and the first Hebrew letter
    pump();
    PangoLayout* layout = winsys::make_layout(s, 1.0);
    POINT origin = screen_point(edit, 0, 0);
    int top = (28 - winsys::line_height(1.0)) / 2; // the box's client area is 28 high
    for (size_t i = 0; i < s.size(); i = g_utf8_next_char(s.c_str() + i) - s.c_str()) {
        PangoRectangle r;
        pango_layout_index_to_pos(layout, static_cast<int>(i), &r);
        int x0 = PANGO_PIXELS(std::min(r.x, r.x + r.width)),
            x1 = PANGO_PIXELS(std::max(r.x, r.x + r.width));
        int x = origin.x + 2 + (x0 + x1) / 2;
        bool selected = i >= 2 && i < 6;
        SCOPED_TRACE(i);
        EXPECT_EQ(display().pixel(x, origin.y + top) == 0x0078D7, selected);
    }
    g_object_unref(layout);
}

TEST_F(EditTest, MouseSelectsByDragShiftClickAndDoubleClick)
{
    std::string s = "hello big world";
    run_cases(*this,
              {
                  {"a click places the caret", s, [](EditTest& t) { t.click(7); }, s, 7, 7},
                  {"a drag selects", s, [](EditTest& t) { t.drag(1, 4); }, s, 1, 4},
                  {"a drag to the left selects too", s, [](EditTest& t) { t.drag(9, 6); }, s, 6, 9},
                  {"a drag past the end of the box selects to the end", s,
                   [](EditTest& t) {
                       POINT a = t.at(6);
                       POINT out = t.screen_point(t.edit, 280, 14); // beyond the box, in the window
                       t.display().mouse_down(a.x, a.y);
                       t.display().mouse_move(out.x, out.y);
                       t.display().mouse_up(out.x, out.y);
                       pump();
                   },
                   s, 6, 15},
                  {"Shift+click extends from the caret", s,
                   [](EditTest& t) {
                       t.click(2);
                       t.click(8, 1, shift);
                   },
                   s, 2, 8},
                  {"a double click selects a word", s,
                   [](EditTest& t) {
                       t.double_click(7);
                       t.release(7);
                   },
                   s, 6, 9},
                  {"a double click between words selects the gap", s,
                   [](EditTest& t) {
                       POINT p = t.screen_point(t.edit, index_x(t.text(), 5) + 1, 14);
                       t.display().mouse_down(p.x, p.y);
                       t.display().mouse_up(p.x, p.y);
                       t.display().mouse_down(p.x, p.y);
                       t.display().mouse_up(p.x, p.y);
                       pump();
                   },
                   s, 5, 6},
                  {"a double click and drag selects by words", s,
                   [](EditTest& t) {
                       t.double_click(7);
                       POINT p = t.at(12);
                       t.display().mouse_move(p.x, p.y);
                       t.display().mouse_up(p.x, p.y);
                       pump();
                   },
                   s, 6, 15},
              });
    // While the drag goes on, the selection follows the pointer.
    fresh_box(s);
    POINT a = at(1), b = at(4);
    display().mouse_down(a.x, a.y);
    display().mouse_move(b.x, b.y);
    pump();
    EXPECT_EQ(sel(), std::make_pair(DWORD(1), DWORD(4)));
    EXPECT_EQ(GetCapture(), edit);
    display().mouse_up(b.x, b.y);
    pump();
    EXPECT_EQ(GetCapture(), nullptr);
}

// Whatever way text comes in, no more goes in than fits the box: what is
// kept is the longest prefix that fits, and the parent hears EN_MAXTEXT.
TEST_F(EditTest, TheWidthLimitHoldsForEveryWayTextComesIn)
{
    std::string const long_text = "The quick brown fox jumps over the lazy dog again";
    auto repeat = [](std::string const& unit, int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += unit;
        return s;
    };
    using PutIn = std::function<void(EditTest&, std::string const&)>;
    struct Row {
        const char* name;
        std::string input;
        PutIn put_in;
        size_t unit; // what is kept is a whole number of these
    };
    auto pressing = [](WPARAM vk, unsigned mods) {
        return [vk, mods](EditTest& t, std::string const&) { t.key(vk, mods); };
    };
    PutIn commit = [](EditTest& t, std::string const& s) { t.commit(s); };
    std::vector<Row> const rows = {
        // Each key is tried on its own, so a narrower one could still fit:
        // the same letter throughout keeps the check simple.
        {"typing", std::string(80, 'w'), [](EditTest& t, std::string const& s) { t.type(s); }, 1},
        {"Ctrl+V", long_text, pressing('V', ctrl), 1},
        {"Shift+Insert", long_text, pressing(VK_INSERT, shift), 1},
        {"WM_PASTE", long_text,
         [](EditTest& t, std::string const&) {
             SendMessage(t.edit, WM_PASTE, 0, 0);
             pump();
         },
         1},
        {"middle click on PRIMARY", long_text,
         [](EditTest& t, std::string const&) { t.click(0, 2); }, 1},
        {"input-method commit", long_text, commit, 1},
        {"EM_REPLACESEL", long_text,
         [](EditTest& t, std::string const& s) {
             SendMessage(t.edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(s.c_str()));
         },
         1},
        {"a paste of accented letters is cut between clusters", repeat(e_acute, 60),
         pressing('V', ctrl), e_acute.size()},
        {"a commit of emoji sequences is cut between clusters", repeat(family, 30), commit,
         family.size()},
        {"a huge clipboard keeps only what fits", std::string(4 << 20, 'x'), pressing('V', ctrl),
         1},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_box("");
        display().set_foreign_selection(Selection::clipboard, row.input);
        display().set_foreign_selection(Selection::primary, row.input);
        row.put_in(*this, row.input);
        std::string kept = text();
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(row.input.compare(0, kept.size(), kept), 0) << "not a prefix: " << kept;
        EXPECT_EQ(kept.size() % row.unit, 0u);
        EXPECT_LE(text_width(kept), room());
        EXPECT_GT(text_width(row.input.substr(0, kept.size() + row.unit)), room());
        EXPECT_GE(notifications(EN_MAXTEXT), 1);
        EXPECT_EQ(sel(), std::make_pair(DWORD(kept.size()), DWORD(kept.size())));
    }
    // In the middle of the text, what comes in is cut, and what was there stays.
    fresh_box("[]");
    key(VK_LEFT);
    paste_foreign(long_text);
    std::string kept = text();
    EXPECT_EQ(kept.front(), '[');
    EXPECT_EQ(kept.back(), ']');
    EXPECT_LE(text_width(kept), room());
    EXPECT_EQ(notifications(EN_MAXTEXT), 1);
    // Text that fits goes in whole, without EN_MAXTEXT.
    fresh_box("");
    paste_foreign("short");
    EXPECT_EQ(text(), "short");
    EXPECT_EQ(notifications(EN_MAXTEXT), 0);
}

TEST_F(EditTest, ForeignClipboardTextIsCleanedBeforeItGoesIn)
{
    auto accents = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += "\xCC\x81"; // U+0301
        return s;
    };
    struct Row {
        const char* name;
        std::string clipboard;
        std::string text;
    } const rows[] = {
        {"plain text", "big", "a big b"},
        {"text that starts with a wide character", shalom, "a " + shalom + " b"},
        {"invalid UTF-8 becomes U+FFFD", "x\xFFy\xC3", "a x\xEF\xBF\xBDy\xEF\xBF\xBD b"},
        {"a line break ends it", "first\nsecond", "a first b"},
        {"so does CR LF", "one\r\ntwo", "a one b"},
        {"control characters are dropped", "t\tab\x01s\x7F", "a tabs b"},
        {"a cluster keeps at most 32 characters", "x" + accents(40), "a x" + accents(31) + " b"},
        {"nothing usable keeps the selection", "\nlater", "a SEL b"},
        {"an empty clipboard keeps the selection", "", "a SEL b"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_box("a SEL b");
        SendMessage(edit, EM_SETSEL, 2, 5);
        paste_foreign(row.clipboard);
        EXPECT_EQ(text(), row.text);
    }
}

TEST_F(EditTest, CopyCutAndPasteGoThroughTheClipboard)
{
    std::string const s = "hello big world";
    auto select_big = [](EditTest& t) { SendMessage(t.edit, EM_SETSEL, 6, 9); };
    struct Row {
        const char* name;
        Steps act;
        std::string text;      // of the box afterwards
        std::string clipboard; // CLIPBOARD afterwards
    };
    std::vector<Row> const rows = {
        {"Ctrl+C copies", [](EditTest& t) { t.key('C', ctrl); }, s, "big"},
        {"Ctrl+Insert copies", [](EditTest& t) { t.key(VK_INSERT, ctrl); }, s, "big"},
        {"WM_COPY copies", [](EditTest& t) { SendMessage(t.edit, WM_COPY, 0, 0); }, s, "big"},
        {"Ctrl+X cuts", [](EditTest& t) { t.key('X', ctrl); }, "hello  world", "big"},
        {"Shift+Delete cuts", [](EditTest& t) { t.key(VK_DELETE, shift); }, "hello  world", "big"},
        {"WM_CUT cuts", [](EditTest& t) { SendMessage(t.edit, WM_CUT, 0, 0); }, "hello  world",
         "big"},
        {"WM_CLEAR deletes without copying",
         [](EditTest& t) { SendMessage(t.edit, WM_CLEAR, 0, 0); }, "hello  world", "before"},
        {"Ctrl+V pastes over the selection", [](EditTest& t) { t.key('V', ctrl); },
         "hello before world", "before"},
        {"Shift+Insert pastes", [](EditTest& t) { t.key(VK_INSERT, shift); }, "hello before world",
         "before"},
        {"copy, move, paste",
         [](EditTest& t) {
             t.key('C', ctrl);
             t.key(VK_END);
             t.key('V', ctrl);
         },
         s + "big", "big"},
        {"copying nothing leaves the clipboard alone",
         [](EditTest& t) {
             t.key(VK_END);
             t.key('C', ctrl);
         },
         s, "before"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_box(s);
        display().set_foreign_selection(Selection::clipboard, "before");
        select_big(*this);
        row.act(*this);
        pump();
        EXPECT_EQ(text(), row.text);
        EXPECT_EQ(display().selection_text(Selection::clipboard), row.clipboard);
    }
}

// Whatever the user selects also becomes PRIMARY, and the middle button
// pastes PRIMARY where it clicks.
TEST_F(EditTest, SelectingSetsPrimaryAndTheMiddleButtonPastesIt)
{
    std::string const s = "hello big world";
    struct Row {
        const char* name;
        Steps select;
        std::string primary;
    };
    std::vector<Row> const rows = {
        {"Shift+arrows", keys({{VK_LEFT, shift}, {VK_LEFT, shift}}), "ld"},
        {"a drag, once released", [](EditTest& t) { t.drag(0, 5); }, "hello"},
        {"a double click",
         [](EditTest& t) {
             t.double_click(7);
             t.release(7);
         },
         "big"},
        {"Ctrl+A", keys({{'A', ctrl}}), s},
        {"Shift+click", [](EditTest& t) { t.click(6, 1, shift); }, "big world"},
        {"a click selects nothing and leaves PRIMARY", [](EditTest& t) { t.click(3); }, "theirs"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_box(s);
        display().set_foreign_selection(Selection::primary, "theirs");
        row.select(*this);
        EXPECT_EQ(display().selection_text(Selection::primary), row.primary);
    }
    // A drag claims PRIMARY when it ends, not at every step.
    fresh_box(s);
    display().set_foreign_selection(Selection::primary, "theirs");
    POINT a = at(0), b = at(5);
    display().mouse_down(a.x, a.y);
    display().mouse_move(b.x, b.y);
    pump();
    EXPECT_EQ(display().selection_text(Selection::primary), "theirs");
    display().mouse_up(b.x, b.y);
    pump();
    EXPECT_EQ(display().selection_text(Selection::primary), "hello");

    // The middle click puts the caret where it clicks and pastes there.
    fresh_box("hello");
    display().set_foreign_selection(Selection::primary, "XY");
    click(2, 2);
    EXPECT_EQ(text(), "heXYllo");
    EXPECT_EQ(sel(), std::make_pair(DWORD(4), DWORD(4)));
    // Into a box without the focus as well; it takes the focus.
    SetFocus(top);
    click(0, 2);
    EXPECT_EQ(text(), "XYheXYllo");
    EXPECT_EQ(GetFocus(), edit);
}

// A paste whose owner never answers must leave the box as usable as before;
// the next paste is the one that counts.
TEST_F(EditTest, APasteThatIsNeverAnsweredBlocksNothing)
{
    fresh_box("ab");
    display().set_foreign_selection(Selection::clipboard, "late");
    display().set_selection_unanswered(Selection::clipboard, true);
    key('V', ctrl);
    type("c");
    key(VK_BACK);
    EXPECT_EQ(text(), "ab");
    // A middle click now is not confused with the lost clipboard request.
    display().set_foreign_selection(Selection::primary, "P");
    click(2, 2);
    EXPECT_EQ(text(), "abP");
    // Once the owner answers again, one paste gives one copy.
    display().set_selection_unanswered(Selection::clipboard, false);
    key('V', ctrl);
    EXPECT_EQ(text(), "abPlate");
    // An answer that nobody waits for any more is dropped.
    std::string stale = "stale";
    SendMessage(edit, WM_CLIPBOARDTEXT, MAKEWPARAM(1, 0), reinterpret_cast<LPARAM>(&stale));
    EXPECT_EQ(text(), "abPlate");
}

TEST_F(EditTest, UndoAndRedo)
{
    run_cases(*this, {
        {"undo takes back a whole run of typing", "", then(typed("hello world"), keys({{'Z', ctrl}})), "", 0, 0},
        {"a caret move ends the run", "", then(then(typed("hello"), keys({{VK_LEFT, none}, {VK_RIGHT, none}})),
                                               then(typed(" world"), keys({{'Z', ctrl}}))), "hello", 5, 5},
        {"a deletion ends the run", "", then(typed("helloo"), then(keys({{VK_BACK, none}}), then(typed("!"), keys({{'Z', ctrl}})))),
         "hello", 5, 5},
        {"undo brings back what was deleted, selected", "hello",
         keys({{VK_LEFT, shift}, {VK_LEFT, shift}, {VK_DELETE, none}, {'Z', ctrl}}), "hello", 3, 5},
        {"typing over a selection is undone in one step", "hello",
         then(keys({{'A', ctrl}}), then(typed("bye"), keys({{'Z', ctrl}}))), "hello", 0, 5},
        {"Alt+Backspace undoes", "", then(typed("abc"), keys({{VK_BACK, mod_alt}})), "", 0, 0},
        {"Ctrl+Y redoes", "", then(typed("abc"), keys({{'Z', ctrl}, {'Y', ctrl}})), "abc", 3, 3},
        {"Ctrl+Shift+Z redoes", "", then(typed("abc"), keys({{'Z', ctrl}, {'Z', ctrl | shift}})), "abc", 3, 3},
        {"several levels", "", then(then(typed("one"), keys({{VK_LEFT, none}})), then(typed("two"), keys({{'Z', ctrl}, {'Z', ctrl}}))),
         "", 0, 0},
        {"redo after two undos restores in order", "",
         then(then(typed("one"), keys({{VK_HOME, none}})), then(typed("two"), keys({{'Z', ctrl}, {'Z', ctrl}, {'Y', ctrl}, {'Y', ctrl}}))),
         "twoone", 3, 3},
        {"a new edit drops what could be redone", "",
         then(typed("abc"), then(keys({{'Z', ctrl}}), then(typed("x"), keys({{'Y', ctrl}})))), "x", 1, 1},
        {"a paste is a step of its own", "", [](EditTest& t) {
             t.type("ab");
             t.paste_foreign("CD");
             t.type("e");
             t.key('Z', ctrl);
             t.key('Z', ctrl);
         }, "ab", 2, 2},
        {"a cut is undone", "hello", keys({{VK_HOME, shift}, {'X', ctrl}, {'Z', ctrl}}), "hello", 0, 5},
        {"WM_UNDO undoes", "", [](EditTest& t) {
             t.type("abc");
             SendMessage(t.edit, WM_UNDO, 0, 0);
         }, "", 0, 0},
    });
}

TEST_F(EditTest, UndoKeepsAHundredStepsAndSaysWhenItCan)
{
    EXPECT_FALSE(SendMessage(edit, EM_CANUNDO, 0, 0));
    EXPECT_FALSE(SendMessage(edit, EM_UNDO, 0, 0));
    type("x");
    key(VK_LEFT);
    key(VK_RIGHT);
    EXPECT_TRUE(SendMessage(edit, EM_CANUNDO, 0, 0));
    for (int i = 0; i < 50; ++i) { // two steps each
        type("a");
        key(VK_BACK);
    }
    int undone = 0;
    while (SendMessage(edit, EM_UNDO, 0, 0))
        ++undone;
    EXPECT_EQ(undone, 100);
    EXPECT_EQ(text(), "x"); // the oldest step was forgotten
    EXPECT_FALSE(SendMessage(edit, EM_CANUNDO, 0, 0));
    // Setting the text is not undoable, and forgets the history.
    type("y");
    SetWindowText(edit, "new");
    EXPECT_FALSE(SendMessage(edit, EM_CANUNDO, 0, 0));
    EXPECT_EQ(sel(), std::make_pair(DWORD(0), DWORD(0)));
}

// What an input method composes is shown at the caret, underlined, but is
// not text until it is committed; the commit goes in like typing.
TEST_F(EditTest, PreeditIsShownAtTheCaretUntilItIsCommitted)
{
    fresh_box("ab");
    key(VK_LEFT);
    pump();
    auto box_pixels = [&] {
        std::vector<std::uint32_t> v;
        RECT r;
        GetWindowRect(edit, &r);
        cairo_surface_t* shot = display().screenshot();
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                v.push_back(testing_support::pixel_at(shot, x, y));
        cairo_surface_destroy(shot);
        return v;
    };
    auto plain = box_pixels();
    int caret_before = caret().left;
    auto preedit = [&](std::string s, int caret_offset) {
        display().push(
            winsys::DisplayEvent::preedit(display().first_top_level(), std::move(s), caret_offset));
        pump();
    };
    preedit("nihon", 5);
    EXPECT_EQ(text(), "ab");
    EXPECT_EQ(sel(), std::make_pair(DWORD(1), DWORD(1)));
    EXPECT_NE(box_pixels(), plain);
    EXPECT_EQ(caret().left, caret_before + index_x("anihonb", 6) - index_x("ab", 1));
    // The preedit is underlined: a row under it is all ink, as no text is.
    cairo_surface_t* shot = display().screenshot();
    int underline_rows = 0;
    for (int y = 0; y < 28; ++y) {
        bool ink = true;
        for (int x = index_x("anihonb", 1); x < index_x("anihonb", 6); ++x) {
            POINT p = screen_point(edit, x, y);
            ink = ink && testing_support::pixel_at(shot, p.x, p.y) != 0xFFFFFF;
        }
        underline_rows += ink;
    }
    cairo_surface_destroy(shot);
    EXPECT_GE(underline_rows, 1);
    preedit("", 0);
    EXPECT_EQ(box_pixels(), plain);
    commit("nihon");
    EXPECT_EQ(text(), "anihonb");
    key('Z', ctrl); // a commit is typing
    EXPECT_EQ(text(), "ab");
}

// The focus leaving the box mid-composition commits what was composed, as
// it was shown, like typing; the box then shows no preedit.
TEST_F(EditTest, LeavingMidCompositionCommitsThePreedit)
{
    for (bool deactivated : {false, true}) {
        SCOPED_TRACE(deactivated ? "another program's window became active"
                                 : "the focus went to the frame");
        fresh_box("ab");
        key(VK_LEFT);
        display().push(winsys::DisplayEvent::preedit(display().first_top_level(), "nihon", 5));
        pump();
        EXPECT_EQ(text(), "ab");
        if (deactivated) {
            display().push(winsys::DisplayEvent::deactivate(display().first_top_level()));
            pump();
        } else {
            SetFocus(top);
            pump();
        }
        EXPECT_EQ(text(), "anihonb");
        click(6);
        key('Z', mod_control); // the commit was typing
        EXPECT_EQ(text(), "ab");
    }
}

// Tibetan and Myanmar stacks come from fonts with a taller ascent and a
// deeper descent than the system font. The line keeps its baseline when they
// are added, so Latin text does not move, and the stacks show whole: the
// 28 pixels inside the border have room for them.
TEST_F(EditTest, TallStacksKeepTheBaselineAndShowWhole)
{
    struct Row {
        char const* name;
        std::string stack;
    };
    Row const rows[] = {
        {"Tibetan HA+MA+YA with AA and U", "\u0F67\u0FA8\u0FB1\u0F71\u0F74"},
        {"Tibetan SA+KA+YA with O, NGA", "\u0F66\u0F90\u0FB1\u0F7C\u0F44"},
        {"Myanmar KA with medials and E", "\u1000\u103C\u103D\u1031\u1038"},
    };
    // The rows of the box's client area that hold ink between two carets.
    auto ink_rows = [&](size_t from, size_t to) {
        std::vector<int> found;
        for (int y = 0; y < box.height() - 2; ++y)
            for (int x = index_x(text(), from); x < index_x(text(), to); ++x) {
                POINT p = screen_point(edit, x, y);
                if (display().pixel(p.x, p.y) != 0xFFFFFF) {
                    found.push_back(y);
                    break;
                }
            }
        return found;
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_box("ab");
        SetFocus(top); // no caret among the ink
        pump();
        // The "a": what follows it may hang over the "b".
        std::vector<int> latin = ink_rows(0, 1);
        ASSERT_FALSE(latin.empty());
        click(2);
        commit(row.stack);
        SetFocus(top);
        pump();
        EXPECT_EQ(ink_rows(0, 1), latin) << "the Latin text did not move";
        std::vector<int> stack = ink_rows(2, text().size());
        ASSERT_FALSE(stack.empty());
        PangoLayout* layout = winsys::make_layout(row.stack, 1.0);
        PangoRectangle ink;
        pango_layout_get_pixel_extents(layout, &ink, nullptr);
        g_object_unref(layout);
        EXPECT_GE(stack.back() - stack.front() + 1, ink.height - 1) << "nothing of it cut off";
        EXPECT_LT(stack.back(), box.height() - 3) << "it ends above the bottom row";
    }
}

// The caret blinks, but typing always shows it.
TEST_F(EditTest, TheCaretIsVisibleWhileTyping)
{
    fresh_box("ab");
    auto caret_ink = [&] {
        winsys::IRect c = caret();
        POINT origin = screen_point(top, 0, 0);
        return display().pixel(origin.x + c.left, origin.y + c.top + c.height() / 2) == 0;
    };
    auto wait = [&] {
        display().advance(std::chrono::milliseconds(700));
        pump(); // the blink is due
        pump(); // and drawn
    };
    wait();
    EXPECT_FALSE(caret_ink()); // blinked off
    type("c");
    EXPECT_TRUE(caret_ink());
    wait();
    EXPECT_FALSE(caret_ink());
    key(VK_LEFT);
    EXPECT_TRUE(caret_ink());
}

// Each blink is drawn before the loop sleeps again, and so is the last one,
// which leaves the caret shown for as long as nothing happens.
TEST_F(EditTest, EveryBlinkIsDrawnBeforeTheLoopSleeps)
{
    fresh_box("ab");
    auto caret_ink = [&] {
        winsys::IRect c = caret();
        POINT origin = screen_point(top, 0, 0);
        return display().pixel(origin.x + c.left, origin.y + c.top + c.height() / 2) == 0;
    };
    display().advance(std::chrono::milliseconds(700));
    pump();
    EXPECT_FALSE(caret_ink()) << "blinked off";
    display().advance(std::chrono::milliseconds(600));
    pump();
    EXPECT_TRUE(caret_ink()) << "and on again";
    display().advance(std::chrono::milliseconds(600));
    pump();
    EXPECT_FALSE(caret_ink()) << "off";
    display().advance(std::chrono::seconds(11));
    pump();
    EXPECT_TRUE(caret_ink()) << "done blinking: shown";
}

} // namespace

// Keys held for someone outside (a screen reader's bridge, waiting for the
// registry's answer): none reaches the box until its own answer and those of
// the keys before it are in; taken keys never reach it; each is handled in
// the modifiers' state it was pressed in, however late.
struct HoldEveryKey final : winsys::KeyHolder {
    struct Held {
        std::uint64_t ticket;
        bool down;
        unsigned vk;
    };
    std::vector<Held> keys;
    bool hold(winsys::KeyFact const& k, std::uint64_t ticket) override
    {
        keys.push_back({ticket, k.down, k.virtual_key});
        return true;
    }
    std::uint64_t ticket(bool down, unsigned vk)
    {
        for (auto const& k : keys)
            if (k.down == down && k.vk == vk)
                return k.ticket;
        ADD_FAILURE() << "no such key held";
        return 0;
    }
};

TEST_F(EditTest, HeldKeysWaitForTheirAnswersInOrder)
{
    HoldEveryKey holder;
    winsys::set_key_holder(&holder);
    type("abc");
    EXPECT_EQ(text(), "");
    // The second answered first: it waits for the first.
    winsys::release_key(holder.ticket(true, 'B'), false);
    pump();
    EXPECT_EQ(text(), "");
    // The first taken (its press and release): it never types, and the
    // second goes on.
    winsys::release_key(holder.ticket(true, 'A'), true);
    winsys::release_key(holder.ticket(false, 'A'), true);
    pump();
    EXPECT_EQ(text(), "b");
    // Answers for what was never held, or twice, change nothing.
    winsys::release_key(99999, false);
    winsys::release_key(holder.ticket(true, 'A'), false);
    pump();
    EXPECT_EQ(text(), "b");
    for (auto const& k : holder.keys)
        winsys::release_key(k.ticket, false);
    pump();
    EXPECT_EQ(text(), "bc");

    // Shift+Home, answered only after Shift was let go: still a selection.
    holder.keys.clear();
    display().key_down(VK_SHIFT, {}, shift);
    display().key(VK_HOME, {}, shift);
    display().key_up(VK_SHIFT, 0);
    pump();
    EXPECT_EQ(sel(), std::make_pair(DWORD(2), DWORD(2)));
    for (auto const& k : holder.keys)
        winsys::release_key(k.ticket, false);
    pump();
    EXPECT_EQ(sel(), std::make_pair(DWORD(0), DWORD(2)));

    // A holder that goes lets what it holds go on.
    holder.keys.clear();
    type("d");
    EXPECT_EQ(text(), "bc");
    winsys::set_key_holder(nullptr);
    pump();
    EXPECT_EQ(text(), "d");
}
