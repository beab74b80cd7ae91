// The cases. Each starts with a hidden top-level created at 25,25,310,255 on
// a 1024 x 768 screen whose work area is the whole screen. Geometry is given
// as the window system's outer rectangles, which every display must meet: the
// outer rectangle asked for is the one given, maximised fills the work area,
// popups are moved back onto the screen. How large the window manager's frame
// is, is each display's own; the harness checks that the content the window
// system reports is where the window manager put it.
//
// Wayland gives less: a step says what it answers instead, and why. The
// user's doings there are sway's: minimising is a move to the scratchpad
// (sway has no minimising), maximising is fullscreen (sway maximises
// nothing), activating is sway's focus command, closing its kill command.
#include "tests/conformance/conformance_cases.h"

#include "tests/conformance/conformance_answers.h"

namespace conformance {

namespace {

using winsys::Selection;

Step show(int command, std::string want)
{
    return {Action::show, command, {}, Selection::clipboard, {}, std::move(want), {}};
}

Step move(RECT r, std::string want)
{
    return {Action::move, 0, r, Selection::clipboard, {}, std::move(want), {}};
}

Step popup(RECT r, std::string want)
{
    return {Action::popup, 0, r, Selection::clipboard, {}, std::move(want), {}};
}

Step copy(Selection s, std::string text)
{
    return {Action::copy, 0, {}, s, std::move(text), "window=open", {}};
}

Step foreign(Selection s, std::string text)
{
    return {Action::foreign, 0, {}, s, std::move(text), "window=open", {}};
}

Step paste(Selection s, std::string const& expected)
{
    return {Action::paste, 0, {}, s, {}, "pasted=" + answer_text(expected), {}};
}

// Nobody owns the selection.
Step nothing_to_paste(Selection s)
{
    return {Action::paste, 0, {}, s, {}, "pasted=none", {}};
}

Step user(Action a, std::string want)
{
    return {a, 0, {}, Selection::clipboard, {}, std::move(want), {}};
}

// What Wayland answers instead, and why.
Step wayland(Step s, std::string want, Why why)
{
    s.differs.push_back({On::wayland, std::move(want), why});
    return s;
}

// A maximise the program asks for is the compositor's to grant: sway keeps
// every window its own size, weston maximises it.
Step wl_maximize_asked(Step s)
{
    return wayland(std::move(s), "zoomed=? size=? outer=? outer_size=?", Why::maximize_asked);
}

// Differences at every step that asks for the answers they name. Which
// window is active is the compositor's on Wayland: sway activates every
// window it maps and leaves one it does not minimise active; weston without
// a seat activates none.
Difference const everywhere[] = {
    {On::wayland, "active=?", Why::activation},
};

// Shown fullscreen, the whole output, at the position the window system
// last had for it.
Step wl_fullscreen_somewhere(Step s)
{
    return wayland(std::move(s), "outer=? outer_size=1024x768", Why::position);
}

// A popup answered against its window where the window system believes the
// window is; the size is the table's.
Step wl_popup(Step s, char const* size)
{
    return wayland(std::move(s), std::string("popup=? popup_size=") + size, Why::popup_placement);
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

std::vector<Case> make_cases()
{
    constexpr Selection clip = Selection::clipboard;
    constexpr Selection primary = Selection::primary;
    // Shorter names for the rows.
    auto max = wl_maximize_asked;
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
             max(show(SW_SHOWMAXIMIZED, zoomed + " active=1")),
             show(SW_MINIMIZE, iconic),
             wayland(max(show(SW_RESTORE, zoomed + " active=1")), "", Why::no_unminimize),
         }},
        {"maximized-showdefault",
         {
             max(show(SW_SHOWMAXIMIZED, zoomed + " active=1")),
             show(SW_SHOWDEFAULT, normal + " active=1"),
         }},
        {"maximized-minimized-shownormal",
         {
             max(show(SW_SHOWMAXIMIZED, zoomed + " active=1")),
             show(SW_SHOWMINIMIZED, iconic),
             wayland(max(show(SW_SHOWNORMAL, zoomed + " active=1")), "", Why::no_unminimize),
             show(SW_SHOWNORMAL, normal + " active=1"),
         }},
        {"minimized-shownoactivate",
         {
             max(show(SW_SHOWMAXIMIZED, zoomed + " active=1")),
             show(SW_MINIMIZE, iconic),
             wayland(show(SW_SHOWNOACTIVATE, normal + " active=0"), "", Why::no_unminimize),
         }},
        {"showna-then-show",
         {
             show(SW_SHOWNA, normal + " active=0"),
             show(SW_SHOW, normal + " active=1"),
         }},
        {"minnoactive-then-restore",
         {
             show(SW_SHOWMINNOACTIVE, iconic),
             wayland(show(SW_RESTORE, normal + " active=1"), "", Why::no_unminimize),
         }},
        {"hidden-while-maximized",
         {
             max(show(SW_SHOWMAXIMIZED, zoomed + " active=1")),
             max(show(SW_HIDE, "window=open visible=0 iconic=0 zoomed=1 active=0 " + screen)),
             max(show(SW_SHOW, zoomed + " active=1")),
             max(show(SW_HIDE, "window=open visible=0 zoomed=1 active=0")),
             show(SW_SHOWNOACTIVATE, normal + " active=0"),
         }},
        {"by-the-window-manager",
         {
             show(SW_SHOWNORMAL, normal + " active=1"),
             wayland(user(Action::user_minimize, iconic), "iconic=0 size=restored",
                     Why::minimize_unseen),
             user(Action::user_activate, normal + " active=1"),
             wl_fullscreen_somewhere(user(Action::user_maximize, zoomed + " active=1")),
             wayland(user(Action::user_minimize, iconic), "iconic=0 zoomed=? size=?",
                     Why::minimize_unseen),
             wayland(user(Action::user_activate, zoomed + " active=1"),
                     "zoomed=? size=? outer=? outer_size=?", Why::minimize_unseen),
             show(SW_RESTORE, normal + " active=1"),
         }},
        {"window-manager-state-kept-while-hidden",
         {
             show(SW_SHOWNORMAL, normal + " active=1"),
             wl_fullscreen_somewhere(user(Action::user_maximize, zoomed + " active=1")),
             wayland(show(SW_HIDE, "window=open visible=0 iconic=0 zoomed=1 active=0 " + screen),
                     "outer=?", Why::position),
             wl_fullscreen_somewhere(show(SW_SHOW, zoomed + " active=1")),
             wayland(user(Action::user_minimize, iconic), "iconic=0 zoomed=? size=?",
                     Why::minimize_unseen),
             wayland(show(SW_HIDE, "window=open visible=0 iconic=1 zoomed=0 active=0"),
                     "iconic=0 zoomed=?", Why::minimize_unseen),
             wayland(show(SW_SHOWNA, iconic), "iconic=0 zoomed=? size=?", Why::minimize_unseen),
             wayland(user(Action::user_activate, zoomed + " active=1"),
                     "zoomed=? size=? outer=? outer_size=?", Why::minimize_unseen),
         }},

        // Geometry: whatever is asked of a normal window is where it goes,
        // off the screen's edges included; a maximised one stays maximised.
        // On Wayland the window system answers the position asked for, and
        // the compositor's check is of the sizes alone.
        {"moved-and-sized",
         {
             show(SW_SHOWNORMAL, normal),
             move({100, 120, 500, 420}, shown + "zoomed=0 outer=100,120,500,420"),
             move({-40, -10, 260, 290}, shown + "zoomed=0 outer=-40,-10,260,290"),
             move({200, 200, 260, 230}, shown + "zoomed=0 outer=200,200,260,230"),
             move({900, 700, 1185, 930}, shown + "zoomed=0 outer=900,700,1185,930"),
             max(show(SW_SHOWMAXIMIZED, zoomed)),
             max(move({100, 100, 400, 400}, zoomed)),
             wayland(show(SW_SHOWNORMAL, shown + "zoomed=0 size=restored outer=900,700,1185,930"),
                     "outer=?", Why::maximize_asked),
         }},

        // Popups (menus) are kept on the screen and take no activation.
        {"popups-at-the-edges",
         {
             show(SW_SHOWNORMAL, normal + " active=1"),
             wl_popup(popup({100, 100, 250, 200}, "popup=100,100,250,200 active=1"), "150x100"),
             wl_popup(popup({950, 700, 1100, 800}, "popup=874,668,1024,768 active=1"), "150x100"),
             wl_popup(popup({-30, -20, 120, 80}, "popup=0,0,150,100 active=1"), "150x100"),
             wl_popup(popup({1000, -50, 1100, 50}, "popup=924,0,1024,100 active=1"), "100x100"),
             wl_popup(popup({-10, 0, 1100, 900}, "popup=0,0,1110,900 active=1"), "1110x900"),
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
             // On Wayland the window system still answers its own paste.
             wayland(copy(clip, long_text("ours", 12000)), "", Why::selection_serial),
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
             max(show(SW_SHOWMAXIMIZED, zoomed + " active=1")),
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

std::vector<Difference> differences_on(Step const& s, On on)
{
    std::vector<Difference> out;
    Words asked = parse_words(s.want);
    for (Difference const& d : everywhere) {
        bool applies = d.display == on;
        for (auto const& [key, value] : parse_words(d.want))
            applies = applies && asked.count(key);
        if (applies)
            out.push_back(d);
    }
    for (Difference const& d : s.differs)
        if (d.display == on)
            out.push_back(d);
    return out;
}

std::string want_on(Step const& s, On on)
{
    std::string want = s.want;
    for (Difference const& d : differences_on(s, on))
        want = overlaid(want, d.want);
    return want;
}

char const* why_text(Why why)
{
    switch (why) {
    case Why::position:
        return "Wayland gives a client no position: the window system answers the position "
               "last asked for, the compositor places the window where it likes";
    case Why::maximize_asked:
        return "maximising is a request the compositor may refuse (sway keeps every window its "
               "own size, weston maximises); the state and size are what it answers";
    case Why::minimize_unseen:
        return "xdg-shell has no minimised state: what the user minimises through the compositor "
               "(sway's scratchpad) is never told, only that the window is no longer active";
    case Why::no_unminimize:
        return "xdg-shell has no request that brings a minimised window back: the window system "
               "counts it restored, the compositor keeps it hidden until the user brings it back";
    case Why::activation:
        return "which window is active is the compositor's: a window cannot be shown without "
               "letting it activate it (sway does, weston without a seat never does), nor be "
               "minimised out of the activation by a compositor that does not minimise";
    case Why::popup_placement:
        return "a popup is placed against its window, which the compositor placed: it is kept "
               "on the output where the window really is, and answered against the window "
               "where the window system believes it is";
    case Why::selection_serial:
        return "a client takes a selection with the serial of the user's latest input to it, and "
               "the compositor may refuse a serial older than the owner's (sway does): a copy "
               "with no input since another program took the selection leaves it that program's";
    }
    return "?";
}

char const* why_name(Why why)
{
    switch (why) {
    case Why::position:
        return "position";
    case Why::maximize_asked:
        return "maximize_asked";
    case Why::minimize_unseen:
        return "minimize_unseen";
    case Why::no_unminimize:
        return "no_unminimize";
    case Why::activation:
        return "activation";
    case Why::popup_placement:
        return "popup_placement";
    case Why::selection_serial:
        return "selection_serial";
    }
    return "?";
}

bool display_named(std::string const& name, On& out)
{
    static constexpr std::pair<char const*, On> names[] = {
        {"headless", On::headless}, {"x11", On::x11}, {"wayland", On::wayland}};
    for (auto const& [n, on] : names)
        if (name == n) {
            out = on;
            return true;
        }
    return false;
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
