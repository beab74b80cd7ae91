// The edit box's text model, followed through a real box on the headless
// display: what its listeners hear for every kind of change, how much a
// paste asks the clipboard for, and that a window's text has one home.
#include <glib.h>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/unit/headless_session.h"
#include "winsys/controls/controls.h"
#include "winsys/controls/edit_model.h"

namespace {

using testing_support::pump;
using testing_support::window_text;
using winsys::EditModel;
using winsys::mod_control;
using winsys::mod_shift;
using winsys::Selection;
using winsys::TextPosition;

constexpr unsigned ctrl = mod_control;
constexpr unsigned shift = mod_shift;

const std::string e_acute = "\xC3\xA9"; // é: two bytes, one character

// What a listener heard of one change, kept past the call.
struct Heard {
    size_t byte;
    size_t character;
    std::string removed;
    std::string inserted;
    friend bool operator==(Heard const&, Heard const&) = default;
};

std::ostream& operator<<(std::ostream& out, Heard const& h)
{
    return out << "{" << h.byte << ", " << h.character << ", \"" << h.removed << "\", \""
               << h.inserted << "\"}";
}

// Records what it hears, and keeps a copy of the text built from the
// reports alone: if a report is wrong anywhere, the copy drifts.
struct Recorder final : winsys::EditListener {
    std::vector<Heard> changes;
    std::vector<std::pair<TextPosition, TextPosition>> moves; // anchor, caret
    std::string mirror;

    void text_changed(winsys::TextChange const& c) override
    {
        changes.push_back(
            {c.at.byte, c.at.character, std::string(c.removed), std::string(c.inserted)});
        EXPECT_EQ(mirror.compare(c.at.byte, c.removed.size(), c.removed), 0)
            << "removed is not what was there";
        EXPECT_EQ(static_cast<size_t>(g_utf8_strlen(mirror.data(), c.at.byte)), c.at.character);
        mirror.replace(c.at.byte, c.removed.size(), c.inserted);
    }
    void selection_changed(TextPosition anchor, TextPosition caret) override
    {
        moves.emplace_back(anchor, caret);
    }
};

class EditModelTest : public testing_support::HeadlessTest {
public:
    using HeadlessTest::display;
    using HeadlessTest::screen_point;

    HWND top = nullptr;
    HWND edit = nullptr;
    Recorder heard;

    void SetUp() override
    {
        HeadlessTest::SetUp();
        top = make_top_level();
    }

    // A new box the size of the program's, with the focus and start in it;
    // the recorder hears from then on.
    void fresh_box(std::string const& start)
    {
        if (edit)
            DestroyWindow(edit);
        edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 225, 30,
                              top, nullptr, nullptr, nullptr);
        pump();
        POINT p = screen_point(edit, 3, 14);
        display().click(p.x, p.y);
        pump();
        if (!start.empty()) {
            display().commit_text(start);
            pump();
        }
        heard = Recorder{};
        heard.mirror = text();
        ASSERT_NE(winsys::edit_model(edit), nullptr);
        winsys::edit_model(edit)->add_listener(&heard);
    }

    std::string text() { return window_text(edit); }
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
    void paste_foreign(std::string const& s)
    {
        display().set_foreign_selection(Selection::clipboard, s);
        key('V', ctrl);
    }
    void select(WPARAM from, LPARAM to) { SendMessage(edit, EM_SETSEL, from, to); }
};

using Steps = std::function<void(EditModelTest&)>;

TEST_F(EditModelTest, EveryChangeIsReportedWithWhatReallyChanged)
{
    std::string const long_text = "The quick brown fox jumps over the lazy dog again and again";
    struct Row {
        const char* name;
        std::string start;
        Steps steps;
        std::vector<Heard> changes; // empty: nothing may be reported
    };
    std::vector<Row> const rows = {
        {"typing after a two-byte character",
         "h" + e_acute,
         [](auto& t) { t.type("x"); },
         {{3, 2, "", "x"}}},
        {"typing a run reports each key",
         "",
         [](auto& t) { t.type("ab"); },
         {{0, 0, "", "a"}, {1, 1, "", "b"}}},
        {"Backspace",
         "h" + e_acute + "x",
         [](auto& t) {
             t.key(VK_LEFT);
             t.key(VK_BACK);
         },
         {{1, 1, e_acute, ""}}},
        {"Delete",
         "h" + e_acute + "x",
         [](auto& t) {
             t.key(VK_HOME);
             t.key(VK_DELETE);
         },
         {{0, 0, "h", ""}}},
        {"Ctrl+Backspace takes a word",
         "one two",
         [](auto& t) { t.key(VK_BACK, ctrl); },
         {{4, 4, "two", ""}}},
        {"typing over a selection",
         e_acute + "llo",
         [](auto& t) {
             t.select(0, 3);
             t.type("J");
         },
         {{0, 0, e_acute + "l", "J"}}},
        {"a paste over a selection",
         "a " + e_acute + "SEL b",
         [](auto& t) {
             t.select(4, 7);
             t.paste_foreign("big");
         },
         {{4, 3, "SEL", "big"}}},
        {"undo and redo of a run of typing",
         "",
         [](auto& t) {
             t.type("abc");
             t.heard.changes.clear();
             t.key('Z', ctrl);
             t.key('Y', ctrl);
         },
         {{0, 0, "abc", ""}, {0, 0, "", "abc"}}},
        {"undo of a paste gives back what it replaced",
         "a SEL b",
         [](auto& t) {
             t.select(2, 5);
             t.paste_foreign("big");
             t.key('Z', ctrl);
         },
         {{2, 2, "SEL", "big"}, {2, 2, "big", "SEL"}}},
        {"SetWindowText",
         "h" + e_acute + "llo",
         [](auto& t) { SetWindowText(t.edit, "new"); },
         {{0, 0, "h" + e_acute + "llo", "new"}}},
        {"SetWindowText reports the text as cleaned",
         "",
         [](auto& t) { SetWindowText(t.edit, "first\nsecond"); },
         {{0, 0, "", "first"}}},
        {"setting the same text again changes nothing",
         "same",
         [](auto& t) { SetWindowText(t.edit, "same"); },
         {}},
        {"a key that deletes nothing", "", [](auto& t) { t.key(VK_BACK); }, {}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_box(row.start);
        row.steps(*this);
        EXPECT_EQ(heard.mirror, text()) << "the reports do not add up to the text";
        EXPECT_EQ(heard.changes, row.changes);
    }
    // A paste that the width limit cuts reports what really went in: the
    // prefix of the offer that fits, not the offer.
    fresh_box("x");
    paste_foreign(long_text);
    ASSERT_EQ(heard.changes.size(), 1u);
    Heard const& cut = heard.changes[0];
    EXPECT_EQ(cut.byte, 1u);
    EXPECT_EQ(cut.removed, "");
    EXPECT_FALSE(cut.inserted.empty());
    EXPECT_LT(cut.inserted.size(), long_text.size());
    EXPECT_EQ(long_text.compare(0, cut.inserted.size(), cut.inserted), 0);
    EXPECT_EQ(text(), "x" + cut.inserted);
}

// A listener may stop listening while it hears (a bridge whose client went
// away); the others still hear that change, and it hears no more.
TEST_F(EditModelTest, AListenerMayLeaveWhileItHears)
{
    struct Leaver final : winsys::EditListener {
        EditModel* model = nullptr;
        int heard = 0;
        void text_changed(winsys::TextChange const&) override
        {
            ++heard;
            model->remove_listener(this);
        }
        void selection_changed(TextPosition, TextPosition) override {}
    };
    fresh_box("");
    EditModel* model = winsys::edit_model(edit);
    model->remove_listener(&heard);
    Leaver first;
    first.model = model;
    model->add_listener(&first);
    model->add_listener(&heard);
    type("ab");
    EXPECT_EQ(first.heard, 1);
    EXPECT_EQ(heard.changes.size(), 2u);
    EXPECT_EQ(heard.mirror, "ab");
}

TEST_F(EditModelTest, CaretAndSelectionMovesAreReported)
{
    std::string const word = "h" + e_acute + "llo"; // bytes 0 1 3 4 5 6, characters 0..5
    struct Row {
        const char* name;
        Steps steps;
        // The last move heard (anchor byte, character; caret byte, character), if any.
        std::optional<std::array<size_t, 4>> last;
        size_t moves;
    };
    std::vector<Row> const rows = {
        {"an arrow key", [](auto& t) { t.key(VK_LEFT); }, {{5, 4, 5, 4}}, 1},
        {"Home over the two-byte character", [](auto& t) { t.key(VK_HOME); }, {{0, 0, 0, 0}}, 1},
        {"Shift+Left extends", [](auto& t) { t.key(VK_LEFT, shift); }, {{6, 5, 5, 4}}, 1},
        {"Ctrl+A selects all", [](auto& t) { t.key('A', ctrl); }, {{0, 0, 6, 5}}, 1},
        {"EM_SETSEL", [](auto& t) { t.select(1, 3); }, {{1, 1, 3, 2}}, 1},
        {"End where the caret already is reports nothing", [](auto& t) { t.key(VK_END); },
         std::nullopt, 0},
        {"typing moves the caret with the text", [](auto& t) { t.type("!"); }, {{7, 6, 7, 6}}, 1},
        {"SetWindowText puts the caret at the start",
         [](auto& t) { SetWindowText(t.edit, "x"); },
         {{0, 0, 0, 0}},
         1},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_box(word);
        row.steps(*this);
        EXPECT_EQ(heard.moves.size(), row.moves);
        if (!row.last)
            continue;
        ASSERT_FALSE(heard.moves.empty());
        auto [anchor, caret] = heard.moves.back();
        EXPECT_EQ(
            (std::array<size_t, 4>{anchor.byte, anchor.character, caret.byte, caret.character}),
            *row.last);
        // What was heard is where the box says its selection is.
        auto [start, end] = testing_support::edit_selection(edit);
        EXPECT_EQ(start, std::min(anchor.byte, caret.byte));
        EXPECT_EQ(end, std::max(anchor.byte, caret.byte));
    }
}

// A paste asks the other client for no more than the box can ever hold, and
// gets no more: a 4 MB clipboard costs a box's worth, not 4 MB.
TEST_F(EditModelTest, APasteReadsOnlyWhatTheBoxCanUse)
{
    struct Row {
        const char* name;
        Selection which;
        std::string unit; // the clipboard is this, repeated
        Steps paste;
    };
    std::vector<Row> const rows = {
        {"Ctrl+V of ASCII", Selection::clipboard, "x", [](auto& t) { t.key('V', ctrl); }},
        {"Ctrl+V of two-byte characters", Selection::clipboard, e_acute,
         [](auto& t) { t.key('V', ctrl); }},
        {"a middle click on PRIMARY", Selection::primary, "y",
         [](auto& t) {
             POINT p = t.screen_point(t.edit, 3, 14);
             t.display().click(p.x, p.y, 2);
             pump();
         }},
    };
    size_t const limit = EditModel::max_bytes + 4; // all it holds, and a character more
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_box("");
        std::string huge;
        while (huge.size() < (size_t(4) << 20))
            huge += row.unit;
        display().set_foreign_selection(row.which, huge);
        std::vector<size_t> answers;
        bool valid = true;
        winsys::set_message_observer([&](HWND hwnd, UINT msg, WPARAM, LPARAM lp) {
            if (hwnd != edit || msg != WM_CLIPBOARDTEXT)
                return;
            auto const* s = reinterpret_cast<std::string const*>(lp);
            answers.push_back(s->size());
            valid = valid && g_utf8_validate(s->data(), static_cast<gssize>(s->size()), nullptr);
        });
        size_t log_start = display().log().size();
        row.paste(*this);
        winsys::set_message_observer({});
        std::vector<std::string> log(display().log().begin() + log_start, display().log().end());
        std::string asked = std::string("request ") +
                            (row.which == Selection::clipboard ? "clipboard " : "primary ") +
                            std::to_string(limit);
        EXPECT_NE(std::find(log.begin(), log.end(), asked), log.end()) << "asked for " << limit;
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_LE(answers[0], limit);
        EXPECT_GT(answers[0], limit - 4); // cut at a character, not short of it
        EXPECT_TRUE(valid) << "the cut split a character";
        // The box is as full as it can be, with the start of the clipboard.
        std::string kept = text();
        EXPECT_FALSE(kept.empty());
        EXPECT_EQ(huge.compare(0, kept.size(), kept), 0);
    }
}

// The window system honours the requester's limit whatever it is.
TEST_F(EditModelTest, TheAnswerToARequestHoldsAtMostItsLimit)
{
    struct Row {
        const char* name;
        std::string clipboard;
        size_t max_bytes;
        std::string answer;
    } const rows[] = {
        {"more than asked for", "hello", 3, "hel"},
        {"a cut inside a character steps back", e_acute + e_acute + e_acute, 5, e_acute + e_acute},
        {"nothing asked for", "abc", 0, ""},
        {"less than the limit", "abc", 100, "abc"},
        {"exactly the limit", "abc", 3, "abc"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        display().set_foreign_selection(Selection::clipboard, row.clipboard);
        std::vector<std::string> answers;
        winsys::set_message_observer([&](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
            if (hwnd == top && msg == WM_CLIPBOARDTEXT && LOWORD(wp))
                answers.push_back(*reinterpret_cast<std::string const*>(lp));
        });
        winsys::request_selection_text(top, Selection::clipboard, row.max_bytes);
        pump();
        winsys::set_message_observer({});
        EXPECT_EQ(answers, std::vector<std::string>{row.answer});
    }
}

// Every class keeps its text in one place, which every way of reading and
// writing it uses, so WM_GETTEXT has one answer whoever asks.
TEST_F(EditModelTest, AWindowsTextHasOneHome)
{
    fresh_box("");
    HWND made_with_text = CreateWindowEx(0, "EDIT", "made\nwith text", WS_CHILD | WS_VISIBLE, 10,
                                         50, 225, 30, top, nullptr, nullptr, nullptr);
    HWND label = CreateWindowEx(0, "STATIC", "a label", WS_CHILD | WS_VISIBLE, 10, 90, 100, 20, top,
                                nullptr, nullptr, nullptr);
    HWND button = CreateWindowEx(0, "BUTTON", "Copy button", WS_CHILD | WS_VISIBLE, 10, 120, 100,
                                 30, top, nullptr, nullptr, nullptr);
    struct Row {
        const char* name;
        std::function<HWND()> prepare;
        std::string text;
    };
    std::vector<Row> const rows = {
        {"an edit box, typed into",
         [&] {
             type("h" + e_acute + "llo");
             return edit;
         },
         "h" + e_acute + "llo"},
        {"an edit box, set",
         [&] {
             SetWindowText(edit, "set");
             return edit;
         },
         "set"},
        {"an edit box, set by default processing",
         [&] {
             DefWindowProc(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("one\ntwo"));
             return edit;
         },
         "one"},
        {"an edit box made with a text, cleaned", [&] { return made_with_text; }, "made"},
        {"a label", [&] { return label; }, "a label"},
        {"a label, set",
         [&] {
             SetWindowText(label, "changed");
             return label;
         },
         "changed"},
        {"a button", [&] { return button; }, "Copy button"},
        {"a top-level", [&] { return top; }, "Test"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        HWND hwnd = row.prepare();
        pump();
        int gets = 0;
        winsys::set_message_observer(
            [&](HWND h, UINT msg, WPARAM, LPARAM) { gets += h == hwnd && msg == WM_GETTEXT; });
        std::string read = window_text(hwnd);
        winsys::set_message_observer({});
        EXPECT_EQ(read, row.text);
        EXPECT_EQ(gets, 1) << "one question, one answer";
        EXPECT_EQ(GetWindowTextLength(hwnd), static_cast<int>(row.text.size()));
        // Default processing answers the same, since the text lives there.
        char buffer[64] = {};
        LRESULT n =
            DefWindowProc(hwnd, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), row.text);
    }
    // Whatever set it, the edit box's model holds the same text.
    EXPECT_EQ(winsys::edit_model(edit)->text(), "one");
    EXPECT_EQ(heard.mirror, "one");
    EXPECT_EQ(winsys::edit_model(label), nullptr);
}

} // namespace
