// The cases. Each starts with a hidden top-level created at 25,25,310,255 on
// a 1024 x 768 screen whose work area is the whole screen. Geometry is given
// as the window system's outer rectangles, which both displays must meet: the
// outer rectangle asked for is the one given, maximised fills the work area,
// popups are moved back onto the screen. How large the window manager's frame
// is, is each display's own; the harness checks that the content the window
// system reports is where the window manager put it.
#include "tests/conformance/conformance_cases.h"

#include "tests/conformance/conformance_answers.h"

namespace conformance {

namespace {

using winsys::Selection;

// Step is filled by position, so each helper gives the fields in their declared order: action,
// command, rect, selection, text, want. Fields the action does not read get neutral values.
Step show(int command, std::string want)
{
    return {Action::show, command, {}, Selection::clipboard, {}, std::move(want)};
}

// The rectangle is given by its edges, not as a position and a size: {100, 120, 500, 420} is 400
// wide and 300 high, and the runner works those out for MoveWindow.
Step move(RECT r, std::string want)
{
    return {Action::move, 0, r, Selection::clipboard, {}, std::move(want)};
}

// As with move, the rectangle is what is asked for; the popup= word in want is where it must end
// up. Any active= word there still speaks of the main window.
Step popup(RECT r, std::string want)
{
    return {Action::popup, 0, r, Selection::clipboard, {}, std::move(want)};
}

// Only checks that the window survives taking the selection. That the text arrived whole is
// checked by the paste step that follows it in the table.
Step copy(Selection s, std::string text)
{
    return {Action::copy, 0, {}, s, std::move(text), "window=open"};
}

// The runner hands this step to the external hook. Its own answer asks for no more than an open
// window, so it is the next paste that shows whether the other program's text took over.
Step foreign(Selection s, std::string text)
{
    return {Action::foreign, 0, {}, s, std::move(text), "window=open"};
}

// The expected text goes through answer_text, as the runner does with the text that arrives, so
// long texts are compared by length and hash. An empty text gives "pasted=" with nothing after it,
// which differs from "pasted=none".
Step paste(Selection s, std::string const& expected)
{
    return {Action::paste, 0, {}, s, {}, "pasted=" + answer_text(expected)};
}

// Nobody owns the selection.
Step nothing_to_paste(Selection s)
{
    // The runner stores "none" when the window system reports no text. A case must therefore not
    // copy the literal text "none", which would read the same once encoded.
    return {Action::paste, 0, {}, s, {}, "pasted=none"};
}

// For the user_ actions, which carry no argument: the action alone says what the user does to the
// main window.
Step user(Action a, std::string want)
{
    return {a, 0, {}, Selection::clipboard, {}, std::move(want)};
}

// Answers about the main window.
const std::string at_start = "outer=25,25,310,255";
const std::string screen = "outer=0,0,1024,768";
// The space at the end matters: further words are appended directly, and without it "iconic=0"
// would run into the next word.
const std::string shown = "window=open visible=1 iconic=0 ";
// Leaves out active=, so that each case can append the activation it expects. These constants are
// built from the ones above them and must stay below them, since they are initialised in the order
// they are written.
const std::string normal = shown + "zoomed=0 size=restored " + at_start;
const std::string zoomed = shown + "zoomed=1 size=maximized " + screen;
// No outer= here: where a minimised window lies is not compared. It reads zoomed=0 even when the
// window was maximised before; that it remembers this shows only when a later step brings it back.
const std::string iconic = "window=open visible=1 iconic=1 zoomed=0 active=0 size=minimized";

// Text long enough to take several requests on X11, made of lines that differ.
std::string long_text(char const* what, int lines)
{
    // The number in each line makes a lost, repeated or swapped piece change the hash, and the
    // multi-byte characters let a piece end inside a character. A line of "ours" is 17 bytes plus
    // its digits, so 12000 lines make 204000 + 48890 = 252890 bytes.
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += std::string(what) + " line " + std::to_string(i) + " \xC3\xBC\xE2\x9C\x93\n";
    return text;
}

// Steps build on each other: each starts from the state the last one left, so reordering them
// changes the answers. For example, SW_SHOWNORMAL on a window minimised from maximised gives
// maximised again, and only the second one gives the normal size. A want names just the words that
// matter; the others are not compared.
std::vector<Case> make_cases()
{
    constexpr Selection clip = Selection::clipboard;
    constexpr Selection primary = Selection::primary;
    // A popup moved back keeps its size: {950, 700, 1100, 800} is 150 by 100, so it goes to 1024 -
    // 150 = 874 and 768 - 100 = 668. One larger than the screen starts at 0,0 and runs over the
    // right and bottom edges. In the clipboard case the literals are split because the escape \x9F
    // would otherwise take in the "e" after it.
    return {
        // The show commands: the three that the displays once disagreed on first.
        {"normal-minimize-show",
         {
             show(SW_SHOWNORMAL, normal + " active=1"),
             show(SW_MINIMIZE, iconic),
             show(SW_SHOW, iconic),
         }},
        {"maximized-minimize-restore",
         {
             show(SW_SHOWMAXIMIZED, zoomed + " active=1"),
             show(SW_MINIMIZE, iconic),
             show(SW_RESTORE, zoomed + " active=1"),
         }},
        {"maximized-showdefault",
         {
             show(SW_SHOWMAXIMIZED, zoomed + " active=1"),
             show(SW_SHOWDEFAULT, normal + " active=1"),
         }},
        {"maximized-minimized-shownormal",
         {
             show(SW_SHOWMAXIMIZED, zoomed + " active=1"),
             show(SW_SHOWMINIMIZED, iconic),
             show(SW_SHOWNORMAL, zoomed + " active=1"),
             show(SW_SHOWNORMAL, normal + " active=1"),
         }},
        {"minimized-shownoactivate",
         {
             show(SW_SHOWMAXIMIZED, zoomed + " active=1"),
             show(SW_MINIMIZE, iconic),
             show(SW_SHOWNOACTIVATE, normal + " active=0"),
         }},
        {"showna-then-show",
         {
             show(SW_SHOWNA, normal + " active=0"),
             show(SW_SHOW, normal + " active=1"),
         }},
        {"minnoactive-then-restore",
         {
             show(SW_SHOWMINNOACTIVE, iconic),
             show(SW_RESTORE, normal + " active=1"),
         }},
        {"hidden-while-maximized",
         {
             show(SW_SHOWMAXIMIZED, zoomed + " active=1"),
             show(SW_HIDE, "window=open visible=0 iconic=0 zoomed=1 active=0 " + screen),
             show(SW_SHOW, zoomed + " active=1"),
             show(SW_HIDE, "window=open visible=0 zoomed=1 active=0"),
             show(SW_SHOWNOACTIVATE, normal + " active=0"),
         }},
        {"by-the-window-manager",
         {
             show(SW_SHOWNORMAL, normal + " active=1"),
             user(Action::user_minimize, iconic),
             user(Action::user_activate, normal + " active=1"),
             user(Action::user_maximize, zoomed + " active=1"),
             user(Action::user_minimize, iconic),
             user(Action::user_activate, zoomed + " active=1"),
             show(SW_RESTORE, normal + " active=1"),
         }},
        {"window-manager-state-kept-while-hidden",
         {
             show(SW_SHOWNORMAL, normal + " active=1"),
             user(Action::user_maximize, zoomed + " active=1"),
             show(SW_HIDE, "window=open visible=0 iconic=0 zoomed=1 active=0 " + screen),
             show(SW_SHOW, zoomed + " active=1"),
             user(Action::user_minimize, iconic),
             show(SW_HIDE, "window=open visible=0 iconic=1 zoomed=0 active=0"),
             show(SW_SHOWNA, iconic),
             user(Action::user_activate, zoomed + " active=1"),
         }},

        // Geometry: whatever is asked of a normal window is where it goes,
        // off the screen's edges included; a maximised one stays maximised.
        {"moved-and-sized",
         {
             show(SW_SHOWNORMAL, normal),
             move({100, 120, 500, 420}, shown + "zoomed=0 outer=100,120,500,420"),
             move({-40, -10, 260, 290}, shown + "zoomed=0 outer=-40,-10,260,290"),
             move({200, 200, 260, 230}, shown + "zoomed=0 outer=200,200,260,230"),
             move({900, 700, 1185, 930}, shown + "zoomed=0 outer=900,700,1185,930"),
             show(SW_SHOWMAXIMIZED, zoomed),
             move({100, 100, 400, 400}, zoomed),
             show(SW_SHOWNORMAL, shown + "zoomed=0 size=restored outer=900,700,1185,930"),
         }},

        // Popups (menus) are kept on the screen and take no activation.
        {"popups-at-the-edges",
         {
             show(SW_SHOWNORMAL, normal + " active=1"),
             popup({100, 100, 250, 200}, "popup=100,100,250,200 active=1"),
             popup({950, 700, 1100, 800}, "popup=874,668,1024,768 active=1"),
             popup({-30, -20, 120, 80}, "popup=0,0,150,100 active=1"),
             popup({1000, -50, 1100, 50}, "popup=924,0,1024,100 active=1"),
             popup({-10, 0, 1100, 900}, "popup=0,0,1110,900 active=1"),
         }},

        // The clipboard and PRIMARY, to ourselves and from another program.
        {"clipboard-round-trips",
         {
             show(SW_SHOWNORMAL, normal + " active=1"),
             nothing_to_paste(clip),
             copy(clip, "hello"),
             paste(clip, "hello"),
             copy(primary, "Gr\xC3\xBC\xC3\x9F"
                           "e \xE2\x9C\x93 \xE6\x97\xA5\xE6\x9C\xAC"),
             paste(primary, "Gr\xC3\xBC\xC3\x9F"
                            "e \xE2\x9C\x93 \xE6\x97\xA5\xE6\x9C\xAC"),
             paste(clip, "hello"),
             copy(clip, ""),
             paste(clip, ""),
             foreign(clip, "from another program"),
             paste(clip, "from another program"),
             copy(clip, long_text("ours", 12000)),
             paste(clip, long_text("ours", 12000)),
             foreign(primary, long_text("theirs", 9000)),
             paste(primary, long_text("theirs", 9000)),
         }},

        // Closing by the window manager, in each state.
        {"closed-when-normal",
         {
             show(SW_SHOWNORMAL, normal + " active=1"),
             user(Action::user_close, "window=gone quit=0"),
         }},
        {"closed-when-maximized",
         {
             show(SW_SHOWMAXIMIZED, zoomed + " active=1"),
             user(Action::user_close, "window=gone quit=0"),
         }},
        {"closed-when-minimized",
         {
             show(SW_SHOWMINIMIZED, iconic),
             user(Action::user_close, "window=gone quit=0"),
         }},
    };
}

char const* command_name(int command)
{
    // Indexed by the command's value, so the names must stay in the order of the SW_ numbers, from
    // SW_HIDE as 0 to SW_FORCEMINIMIZE as 11.
    static constexpr char const* names[] = {
        "SW_HIDE",           "SW_SHOWNORMAL", "SW_SHOWMINIMIZED", "SW_SHOWMAXIMIZED",
        "SW_SHOWNOACTIVATE", "SW_SHOW",       "SW_MINIMIZE",      "SW_SHOWMINNOACTIVE",
        "SW_SHOWNA",         "SW_RESTORE",    "SW_SHOWDEFAULT",   "SW_FORCEMINIMIZE",
    };
    return command >= 0 && command <= SW_FORCEMINIMIZE ? names[command] : "SW_?";
}

// Commas without spaces keep a rectangle a single word, in the same form as the runner's answers.
std::string rect_words(RECT r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

} // namespace

std::vector<Case> const& cases()
{
    // Built on the first call and kept until the program ends, so references and pointers into it
    // stay valid. The first call must come after this file's string constants are initialised,
    // thus not from another file's static initialiser.
    static std::vector<Case> const all = make_cases();
    return all;
}

Case const* find_case(std::string const& name)
{
    // By reference, because the address of the element is returned; a copy would be gone on
    // return. An unknown or empty name ends in a null pointer.
    for (Case const& c : cases())
        if (c.name == name)
            return &c;
    return nullptr;
}

// Must agree with the runner's act(), which gives every action it does not handle itself to the
// external hook. A new action falls under "false" here until it is listed.
bool is_external(Action a)
{
    switch (a) {
    case Action::foreign:
    case Action::user_minimize:
    case Action::user_maximize:
    case Action::user_activate:
    case Action::user_close:
        return true;
    default:
        return false;
    }
}

std::string describe(Step const& s)
{
    std::string selection = s.selection == winsys::Selection::primary ? "primary" : "clipboard";
    switch (s.action) {
    case Action::show:
        return std::string("show ") + command_name(s.command);
    case Action::move:
        return "move " + rect_words(s.rect);
    case Action::popup:
        return "popup " + rect_words(s.rect);
    case Action::copy:
        // The whole text, not its hash, whatever its length. An empty text leaves the line ending
        // in a space after the selection's name.
        return "copy " + selection + " " + percent_encode(s.text);
    case Action::paste:
        return "paste " + selection;
    case Action::foreign:
        // The reader has to offer this very text as another program, so a hash would be of no use
        // to it.
        return "foreign " + selection + " " + percent_encode(s.text);
    case Action::user_minimize:
        return "user_minimize";
    case Action::user_maximize:
        return "user_maximize";
    case Action::user_activate:
        return "user_activate";
    case Action::user_close:
        return "user_close";
    }
    return "?";
}

} // namespace conformance
