// The desktop's look on the headless display, in real pixels: each palette
// drawn by every control (faces, edges, text, the focus rectangle, the
// selection, the caret, the context menu), a new system font re-measuring
// every control and cutting what no longer fits, and the font rendering
// settings showing in the text's pixels. Every change comes while the
// windows are up, as a desktop makes it.
#include <cairo.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/unit/headless_session.h"
#include "winsys/look/palette.h"
#include "winsys/look/theme.h"

namespace {

using testing_support::pixel_at;
using testing_support::pump;
using winsys::ColourScheme;
using winsys::DesktopSettings;
using winsys::FontRendering;
using winsys::HintStyle;
using winsys::SubpixelOrder;

// A system colour as a screenshot's pixel, 0xRRGGBB.
std::uint32_t rgb(COLORREF c)
{
    return (c & 0xff) << 16 | (c & 0xff00) | (c >> 16 & 0xff);
}

std::uint32_t sys(int index)
{
    return rgb(GetSysColor(index));
}

class LookTest : public testing_support::HeadlessTest {
protected:
    HWND top = nullptr, edit = nullptr, label = nullptr, button = nullptr;

    void SetUp() override
    {
        HeadlessTest::SetUp();
        // The program's own layout.
        top = make_top_level(285, 200);
        edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 25, 25, 225, 30,
                              top, reinterpret_cast<HMENU>(1), nullptr, nullptr);
        label = CreateWindowEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 25, 60, 225, 30,
                               top, reinterpret_cast<HMENU>(2), nullptr, nullptr);
        button = CreateWindowEx(0, "BUTTON", "Copy button", WS_CHILD | WS_VISIBLE | WS_BORDER, 25,
                                95, 125, 40, top, reinterpret_cast<HMENU>(3), nullptr, nullptr);
        pump();
    }

    void set(DesktopSettings s)
    {
        display().set_desktop_settings(std::move(s));
        pump();
    }

    // The pixels of a window's client area (or of a part of it), by row.
    struct Pixels {
        int width = 0, height = 0;
        std::vector<std::uint32_t> v;
        std::uint32_t at(int x, int y) const { return v[y * width + x]; }
        friend bool operator==(Pixels const&, Pixels const&) = default;
    };
    Pixels client(HWND hwnd, RECT part = {})
    {
        if (part.empty())
            GetClientRect(hwnd, &part);
        POINT o = screen_point(hwnd, part.left, part.top);
        std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> shot(display().screenshot(),
                                                                          cairo_surface_destroy);
        Pixels p{part.width(), part.height(), {}};
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                p.v.push_back(pixel_at(shot.get(), o.x + x, o.y + y));
        return p;
    }
    // The pixels of the whole window, its border included.
    std::uint32_t window_pixel(HWND hwnd, int x, int y)
    {
        RECT r;
        GetWindowRect(hwnd, &r);
        std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> shot(display().screenshot(),
                                                                          cairo_surface_destroy);
        return pixel_at(shot.get(), x < 0 ? r.right + x : r.left + x,
                        y < 0 ? r.bottom + y : r.top + y);
    }
    // The button's caption, inside its edges and focus rectangle.
    Pixels caption() { return client(button, {4, 4, 121, 36}); }

    static int count(Pixels const& p, std::uint32_t colour)
    {
        return static_cast<int>(std::count(p.v.begin(), p.v.end(), colour));
    }
    // Columns from the first to the last that holds anything but background.
    static int ink_width(Pixels const& p, std::uint32_t background)
    {
        int first = p.width, last = -1;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (p.at(x, y) != background) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        return last - first + 1;
    }
};

TEST_F(LookTest, EveryControlDrawsFromThePaletteOfTheColourScheme)
{
    SetWindowText(edit, "hello");
    SetWindowText(label, "hello");
    struct Row {
        char const* name;
        ColourScheme scheme;
    };
    for (Row row :
         {Row{"dark", ColourScheme::dark}, Row{"high contrast", ColourScheme::high_contrast},
          Row{"high contrast inverse", ColourScheme::high_contrast_inverse},
          Row{"light again", ColourScheme::light}}) {
        SCOPED_TRACE(row.name);
        DesktopSettings s;
        s.colours = row.scheme;
        s.font = "DejaVu Sans Bold 12"; // stems wide enough to hold the text's own colour
        set(s);
        COLORREF const* want = winsys::palette(row.scheme);
        for (int i = 0; i < COLOR_COUNT; ++i)
            EXPECT_EQ(GetSysColor(i), want[i]) << "colour " << i;

        EXPECT_EQ(client(top, {5, 5, 6, 6}).v[0], sys(COLOR_WINDOW)) << "the frame's client";
        EXPECT_EQ(window_pixel(edit, 0, 0), sys(COLOR_WINDOWFRAME)) << "a border";
        EXPECT_EQ(window_pixel(label, -1, -1), sys(COLOR_WINDOWFRAME));
        EXPECT_EQ(client(edit, {200, 5, 201, 6}).v[0], sys(COLOR_WINDOW)) << "the edit box";
        Pixels text = client(label);
        EXPECT_EQ(text.at(text.width - 3, 3), sys(COLOR_BTNFACE)) << "the label";
        EXPECT_GT(count(text, sys(COLOR_WINDOWTEXT)), 5) << "the label's text";

        // The button: face, raised edge, caption, and with the focus the
        // dotted rectangle.
        Pixels face = client(button);
        EXPECT_EQ(face.at(0, 0), sys(COLOR_BTNHIGHLIGHT));
        EXPECT_EQ(face.at(face.width - 1, face.height - 1), sys(COLOR_3DDKSHADOW));
        EXPECT_EQ(face.at(1, 1), sys(COLOR_3DLIGHT));
        EXPECT_EQ(face.at(face.width - 2, face.height - 2), sys(COLOR_BTNSHADOW));
        EXPECT_EQ(face.at(2, face.height / 2), sys(COLOR_BTNFACE));
        EXPECT_GT(count(caption(), sys(COLOR_BTNTEXT)), 5) << "the caption";
        SetFocus(button);
        pump();
        face = client(button);
        EXPECT_EQ(face.at(3, 3), sys(COLOR_WINDOWTEXT)) << "the focus rectangle";
        EXPECT_EQ(face.at(4, 3), sys(COLOR_BTNFACE)) << "dotted";

        // The edit box: the selection, then the caret.
        SetFocus(edit);
        SendMessage(edit, EM_SETSEL, 0, -1);
        pump();
        Pixels selected = client(edit);
        EXPECT_GT(count(selected, sys(COLOR_HIGHLIGHT)), 50) << "the selection";
        EXPECT_GT(count(selected, sys(COLOR_HIGHLIGHTTEXT)), 5) << "selected text";
        SendMessage(edit, EM_SETSEL, 5, 5);
        pump();
        Pixels with_caret = client(edit);
        HideCaret(edit);
        pump();
        Pixels without = client(edit);
        ShowCaret(edit);
        int caret_pixels = 0;
        for (size_t i = 0; i < with_caret.v.size(); ++i)
            if (with_caret.v[i] != without.v[i]) {
                EXPECT_EQ(with_caret.v[i], sys(COLOR_WINDOWTEXT)) << "the caret";
                ++caret_pixels;
            }
        EXPECT_EQ(caret_pixels, winsys::line_height(1.0));
    }
}

TEST_F(LookTest, TheContextMenuDrawsFromThePaletteAndFollowsAChangeWhileOpen)
{
    SetWindowText(edit, "hello");
    POINT p = screen_point(edit, 20, 14);
    display().click(p.x, p.y);
    pump();
    std::vector<std::function<void()>> steps{
        [&] {
            DesktopSettings s;
            s.colours = ColourScheme::dark;
            s.font = "DejaVu Sans 14";
            display().set_desktop_settings(s);
        },
        [&] {
            // The popup is the second top-level.
            auto const* popup = display().top_level(display().first_top_level() + 1);
            ASSERT_NE(popup, nullptr);
            std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> shot(
                display().screenshot(), cairo_surface_destroy);
            auto at = [&](int x, int y) {
                return pixel_at(shot.get(), popup->outer.left + x, popup->outer.top + y);
            };
            EXPECT_EQ(at(0, 0), sys(COLOR_BTNHIGHLIGHT));
            EXPECT_EQ(at(4, 5), sys(COLOR_MENU));
            int ink = 0;
            for (int y = 3; y < 3 + winsys::line_height(1.0) + 6; ++y)
                for (int x = 25; x < 60; ++x)
                    ink += at(x, y) == sys(COLOR_GRAYTEXT) || at(x, y) == sys(COLOR_MENUTEXT);
            EXPECT_GT(ink, 5) << "Undo, greyed";
            // Measured again: six rows of the larger font, two separators
            // of 7 pixels and the frame of 3 above and below.
            EXPECT_EQ(popup->outer.height(), 6 * (winsys::line_height(1.0) + 6) + 2 * 7 + 2 * 3);
            display().key(VK_ESCAPE);
        }};
    size_t next = 0;
    display().set_idle_handler([&] {
        if (next >= steps.size())
            return false;
        steps[next++]();
        return true;
    });
    display().click(p.x, p.y, 3);
    pump();
    display().set_idle_handler({});
    EXPECT_EQ(next, steps.size());
}

TEST_F(LookTest, ANewSystemFontReMeasuresEveryControlAndCutsWhatNoLongerFits)
{
    int const default_line = winsys::line_height(1.0);
    int const default_caption = ink_width(caption(), sys(COLOR_BTNFACE));
    std::string const typed = "The quick brown fox jumps over";
    SetWindowText(edit, typed.c_str());
    SetFocus(edit);
    SendMessage(edit, EM_SETSEL, 3, 3);
    pump();
    ASSERT_EQ(testing_support::window_text(edit), typed) << "fits at the default size";
    messages.clear();

    DesktopSettings s;
    s.font = "DejaVu Serif 14";
    set(s);
    EXPECT_GT(winsys::line_height(1.0), default_line + 4);
    EXPECT_GT(ink_width(caption(), sys(COLOR_BTNFACE)), default_caption + 20);
    std::string now = testing_support::window_text(edit);
    EXPECT_LT(now.size(), typed.size());
    EXPECT_EQ(typed.substr(0, now.size()), now);
    EXPECT_EQ(testing_support::edit_selection(edit), std::make_pair(DWORD(3), DWORD(3)));
    bool told = false;
    for (MSG const& m : messages)
        told = told || (m.message == WM_COMMAND && HIWORD(m.wParam) == EN_CHANGE);
    EXPECT_TRUE(told) << "the parent hears of the cut";
    // The caret is as tall as the new line.
    Pixels with_caret = client(edit);
    HideCaret(edit);
    pump();
    Pixels without = client(edit);
    ShowCaret(edit);
    int caret_pixels = 0;
    for (size_t i = 0; i < with_caret.v.size(); ++i)
        caret_pixels += with_caret.v[i] != without.v[i];
    EXPECT_EQ(caret_pixels, winsys::line_height(1.0));

    // Back to what the desktop does not say: the default again, to the pixel.
    set({});
    EXPECT_EQ(winsys::line_height(1.0), default_line);
    EXPECT_EQ(ink_width(caption(), sys(COLOR_BTNFACE)), default_caption);

    // Descriptions that say little or nothing usable: the default, or at
    // least a line of a sane height (fontconfig's fallback for a family it
    // does not know is its own business).
    struct Row {
        char const* font;
        std::optional<bool> larger; // than the default
    };
    for (Row row : {Row{"", false}, Row{"\xff\xfe Sans 20", false}, Row{",,, ;", {}},
                    Row{"14", true}, Row{"DejaVu Sans Bold", false}, Row{"Sans 100000", true},
                    Row{"Sans 0", false}, Row{"Sans -5", {}}}) {
        SCOPED_TRACE(row.font);
        s.font = row.font;
        set(s);
        if (row.larger) {
            EXPECT_EQ(winsys::line_height(1.0) > default_line, *row.larger);
        }
        EXPECT_LT(winsys::line_height(1.0), 200) << "sizes are capped";
        EXPECT_GT(winsys::line_height(1.0), 0);
        set({});
    }
}

TEST_F(LookTest, RenderingSettingsShowInTheTextsPixels)
{
    SetWindowText(edit, "");
    auto grey = [](std::uint32_t p) {
        return (p >> 16 & 0xff) == (p >> 8 & 0xff) && (p >> 8 & 0xff) == (p & 0xff);
    };
    auto colours_of = [&](FontRendering r) {
        DesktopSettings s;
        s.rendering = r;
        set(s);
        Pixels p = caption();
        return std::make_pair(p, std::set<std::uint32_t>(p.v.begin(), p.v.end()));
    };
    auto [plain, plain_colours] = colours_of({});
    EXPECT_GT(plain_colours.size(), 4u) << "greyscale antialiasing by default";
    EXPECT_TRUE(std::all_of(plain_colours.begin(), plain_colours.end(), grey));

    struct Row {
        char const* name;
        FontRendering rendering;
        bool two_colours; // the face and the text, nothing between
        bool coloured;    // subpixel fringes
    };
    std::vector<Row> rows{
        {"antialiasing off", {false, {}, {}, {}}, true, false},
        {"antialiasing off, an order given", {false, {}, {}, SubpixelOrder::rgb}, true, false},
        {"subpixel rgb", {true, {}, {}, SubpixelOrder::rgb}, false, true},
        {"subpixel bgr", {{}, {}, {}, SubpixelOrder::bgr}, false, true},
        {"subpixel vrgb", {{}, {}, {}, SubpixelOrder::vrgb}, false, true},
        {"subpixel order none", {true, {}, {}, SubpixelOrder::none}, false, false},
        {"full hinting", {{}, true, HintStyle::full, {}}, false, false},
        {"hinting off", {{}, false, HintStyle::full, {}}, false, false},
    };
    std::map<std::string, Pixels> seen;
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        auto [pixels, colours] = colours_of(row.rendering);
        seen[row.name] = pixels;
        if (row.two_colours) {
            EXPECT_EQ(colours, (std::set<std::uint32_t>{sys(COLOR_BTNFACE), sys(COLOR_BTNTEXT)}));
        } else {
            EXPECT_GT(colours.size(), 4u);
        }
        EXPECT_EQ(!std::all_of(colours.begin(), colours.end(), grey), row.coloured);
    }
    EXPECT_NE(seen["subpixel rgb"], seen["subpixel bgr"]) << "the order matters";
    EXPECT_NE(seen["full hinting"], seen["hinting off"]);
    EXPECT_EQ(seen["subpixel order none"], plain);
    // And back to the fixed choice.
    EXPECT_EQ(colours_of({}).first, plain);
}

} // namespace
