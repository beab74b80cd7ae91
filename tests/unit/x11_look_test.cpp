// The desktop's look as an X11 session announces it, without a server:
// _XSETTINGS_SETTINGS values with strings in both byte orders, then what
// XSETTINGS, the X resources and the environment say together, and which
// of them wins.
#include <gtest/gtest.h>

#include "winsys/x11/x11_look.h" // Xlib through x11_xlib.h, before the rest of X11

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace {

using winsys::ColourScheme;
using winsys::CursorEnvironment;
using winsys::DesktopSettings;
using winsys::HintStyle;
using winsys::SubpixelOrder;
using winsys::X11Settings;

using Value = std::variant<int, std::string>;
// Writes settings out as the bytes of an XSETTINGS property, parses them back, and checks both the
// parsed values and the desktop settings drawn from them. The first test looks at the byte format
// alone: both byte orders, cuts at each length and a false string length. The second passes the
// parsed values on with resource text and cursor variables, and compares the outcome field by
// field. No X server is needed, as each source is plain data handed in.
struct Setting {
    std::string name;
    Value value;
};

// A _XSETTINGS_SETTINGS value in either byte order, with a colour between
// the settings, as a manager may write it.
std::vector<unsigned char> blob(std::vector<Setting> const& settings, bool msb = false)
{
    std::vector<unsigned char> b;
    auto u8 = [&](unsigned v) { b.push_back(static_cast<unsigned char>(v)); };
    auto u16 = [&](unsigned v) { msb ? (u8(v >> 8), u8(v & 0xff)) : (u8(v & 0xff), u8(v >> 8)); };
    // The halves are ordered here and the bytes within each half by u16, so both must follow msb:
    // 0x01020304 becomes 01 02 03 04 with the high byte first, and 04 03 02 01 otherwise.
    auto u32 = [&](std::uint32_t v) {
        if (msb)
            u16(v >> 16), u16(v & 0xffff);
        else
            u16(v & 0xffff), u16(v >> 16);
    };
    // Padding goes by the size of the whole buffer, which works because each string starts at a
    // multiple of four. "Gtk/Colour", 10 bytes, gets two zeros; "Gtk/FontName", 12 bytes, gets
    // none.
    auto bytes = [&](std::string const& s) {
        b.insert(b.end(), s.begin(), s.end());
        while (b.size() % 4)
            u8(0);
    };
    // The first byte tells the reader which order the numbers after it are in; three unused bytes
    // fill the word.
    u8(msb ? 1 : 0), u8(0), u8(0), u8(0);
    u32(7);
    // One more than the caller's settings, for the colour written next. A lower number would make
    // a reader stop before the last setting.
    u32(static_cast<std::uint32_t>(settings.size() + 1));
    // A colour is type 2 and has four 16-bit values, 8 bytes, where an integer has 4. It stands
    // ahead of the caller's settings, so a parser that skipped it by the wrong size would misread
    // all that follow.
    u8(2), u8(0), u16(10), bytes("Gtk/Colour"), u32(0), u16(1), u16(2), u16(3), u16(4);
    for (Setting const& s : settings) {
        bool is_int = std::holds_alternative<int>(s.value);
        // Type 0 is an integer and 1 a string. The name's length is written without its padding,
        // and the 0 after the name is the serial of the last change.
        u8(is_int ? 0 : 1), u8(0), u16(static_cast<unsigned>(s.name.size())), bytes(s.name), u32(0);
        if (is_int) {
            u32(static_cast<std::uint32_t>(std::get<int>(s.value)));
        } else {
            std::string const& v = std::get<std::string>(s.value);
            // The length leaves out the padding: "Sans 9" is written as 6 but takes up 8 bytes.
            u32(static_cast<std::uint32_t>(v.size()));
            bytes(v);
        }
    }
    return b;
}

X11Settings::Values parse(std::vector<unsigned char> const& b)
{
    return X11Settings::parse(b.data(), b.size());
}

TEST(X11Look, StringsAndIntegersInBothByteOrdersAndTruncatedValues)
{
    // The 0 and the empty string are there on purpose: both are values that were given, and must
    // not be taken for missing ones.
    std::vector<Setting> settings{{"Gtk/FontName", std::string("DejaVu Serif 12")},
                                  {"Xft/Antialias", 0},
                                  {"Net/ThemeName", std::string("")},
                                  {"Xft/RGBA", std::string("bgr")}};
    for (bool msb : {false, true}) {
        SCOPED_TRACE(msb ? "MSB first" : "LSB first");
        X11Settings::Values v = parse(blob(settings, msb));
        // A missing name makes at() throw and so fails the test, where operator[] would quietly
        // add an empty value.
        EXPECT_EQ(v.strings.at("Gtk/FontName"), "DejaVu Serif 12");
        EXPECT_EQ(v.strings.at("Net/ThemeName"), "");
        EXPECT_EQ(v.strings.at("Xft/RGBA"), "bgr");
        EXPECT_EQ(v.integers.at("Xft/Antialias"), 0);
        EXPECT_EQ(v.integers.size(), 1u) << "the colour is skipped";
    }
    // Cut anywhere: what came before the cut stays, nothing after it.
    std::vector<unsigned char> whole = blob(settings);
    // The cut moves through each header, name, value and padding in turn, from no bytes at all to
    // one byte short of the whole.
    for (size_t n = 0; n < whole.size(); ++n) {
        std::vector<unsigned char> cut(whole.begin(), whole.begin() + static_cast<long>(n));
        X11Settings::Values v = X11Settings::parse(cut.data(), cut.size());
        // Short cuts have no font yet, but once it is there it must be complete, never a part of
        // the name.
        if (v.strings.count("Gtk/FontName")) {
            EXPECT_EQ(v.strings.at("Gtk/FontName"), "DejaVu Serif 12");
        }
        // This setting is the last, and "bgr" has one byte of padding. Even the longest cut, which
        // takes only that byte, must drop the string.
        EXPECT_FALSE(v.strings.count("Xft/RGBA")) << n << " bytes";
    }
    // A string whose length runs past the end yields nothing of itself.
    std::vector<unsigned char> lying = blob({{"Gtk/FontName", std::string("Sans 9")}});
    // From the end back there are 2 bytes of padding, 6 of text and 4 of length, so 12 back is the
    // length's first byte, the low one in this byte order. It turns 6 into 255.
    lying[lying.size() - 12] = 0xff; // the length's low byte: 255
    EXPECT_FALSE(parse(lying).strings.count("Gtk/FontName"));
}

TEST(X11Look, WhatTheDesktopSaysAndWhoWins)
{
    struct Row {
        char const* name;
        std::vector<Setting> xsettings;
        std::string resources;
        CursorEnvironment env;
        DesktopSettings want;
    };
    // Each expectation starts from default settings and changes only what the row is about, so a
    // field set without cause also fails.
    auto look = [](auto&& change) {
        DesktopSettings s;
        change(s);
        return s;
    };
    // Themes are judged by name without regard to case: "Adwaita-DARK" is dark, "Darkish" is not.
    // A wish for dark turns plain high contrast into its inverse.
    std::vector<Row> rows{
        {"nothing said", {}, "", {}, {}},
        {"font and rendering from XSETTINGS",
         {{"Gtk/FontName", std::string("DejaVu Serif 12")},
          {"Xft/Antialias", 1},
          {"Xft/Hinting", 0},
          {"Xft/HintStyle", std::string("hintfull")},
          {"Xft/RGBA", std::string("vbgr")}},
         "",
         {},
         look([](DesktopSettings& s) {
             s.font = "DejaVu Serif 12";
             // The order is antialiasing, hinting, hint style, subpixel order.
             s.rendering = {true, false, HintStyle::full, SubpixelOrder::vbgr};
         })},
        {"rendering from the resources, wildcards and all",
         {},
         "Xft.antialias:\tfalse\n*hinting: 1\nXft.hintstyle: hintslight\nXft.rgba: rgb\n",
         {},
         look([](DesktopSettings& s) {
             s.rendering = {false, true, HintStyle::slight, SubpixelOrder::rgb};
         })},
        {"XSETTINGS before the resources; -1 and unknown words say nothing",
         {{"Xft/Antialias", 0}, {"Xft/Hinting", -1}, {"Xft/HintStyle", std::string("hintmost")}},
         "Xft.antialias: true\nXft.hinting: false\nXft.hintstyle: hintmedium\nXft.rgba: sideways\n",
         {},
         look([](DesktopSettings& s) {
             // Each field falls back by itself: antialiasing 0 from XSETTINGS beats "true", but
             // the -1 and "hintmost" give way to "false" and "hintmedium" in the resources.
             // "sideways" is unknown too and nothing comes after it, so the subpixel order stays
             // unset.
             s.rendering = {false, false, HintStyle::medium, {}};
         })},
        {"a dark theme",
         {{"Net/ThemeName", std::string("Adwaita-DARK")}},
         "",
         {},
         look([](DesktopSettings& s) { s.colours = ColourScheme::dark; })},
        {"dark preferred",
         {{"Net/ThemeName", std::string("Adwaita")}, {"Gtk/ApplicationPreferDarkTheme", 1}},
         "",
         {},
         look([](DesktopSettings& s) { s.colours = ColourScheme::dark; })},
        {"a theme with dark in its name is not dark",
         {{"Net/ThemeName", std::string("Darkish")}},
         "",
         {},
         {}},
        {"high contrast",
         {{"Net/ThemeName", std::string("HighContrast")}},
         "",
         {},
         look([](DesktopSettings& s) { s.colours = ColourScheme::high_contrast; })},
        {"high contrast inverse",
         {{"Net/ThemeName", std::string("HighContrastInverse")}},
         "",
         {},
         look([](DesktopSettings& s) { s.colours = ColourScheme::high_contrast_inverse; })},
        {"high contrast, dark preferred",
         {{"Net/ThemeName", std::string("highcontrast")}, {"Gtk/ApplicationPreferDarkTheme", 1}},
         "",
         {},
         look([](DesktopSettings& s) { s.colours = ColourScheme::high_contrast_inverse; })},
        {"cursor: the environment first",
         {{"Gtk/CursorThemeName", std::string("DMZ-Black")}, {"Gtk/CursorThemeSize", 48}},
         "Xcursor.theme: Adwaita\nXcursor.size: 64\n",
         {"DMZ-White", "32"},
         look([](DesktopSettings& s) {
             // Both values are in all three sources; 32 from the environment wins over 48 and 64.
             s.cursor_theme = "DMZ-White";
             s.cursor_size = 32;
         })},
        {"cursor: XSETTINGS next",
         {{"Gtk/CursorThemeName", std::string("DMZ-Black")}, {"Gtk/CursorThemeSize", 48}},
         "Xcursor.theme: Adwaita\nXcursor.size: 64\n",
         {"", "big"},
         look([](DesktopSettings& s) {
             // An empty theme and a size that is no number count as not given, so XSETTINGS is
             // asked next.
             s.cursor_theme = "DMZ-Black";
             s.cursor_size = 48;
         })},
        {"cursor: the resources last",
         {{"Gtk/CursorThemeSize", 0}},
         "Xcursor.theme: Adwaita\nXcursor.size: 64\n",
         {},
         look([](DesktopSettings& s) {
             // A size of 0 is passed over like a missing one, which lets the 64 from the resources
             // through.
             s.cursor_theme = "Adwaita";
             s.cursor_size = 64;
         })},
        {"the tight form before the loose one, whatever their order; comments skipped",
         {},
         "Xft.antialias: 0\n*antialias: 1\n! Xft.hinting: 1\nXft*hinting: 0\n*hinting: 1\n"
         "Xft.rgba:\nXft.hintstyle : hintfull \n",
         {},
         look([](DesktopSettings& s) {
             // "Xft.antialias: 0" holds although the looser "*antialias: 1" comes later. For
             // hinting only loose lines count, as the tight one is a comment. The empty rgba says
             // nothing, and the blanks around "hintfull" are dropped.
             s.rendering = {false, true, HintStyle::full, {}}; // the last loose line
         })},
        {"included files are not read",
         {},
         "#include \"" X11_LOOK_TEST_INCLUDED "\"\nXft.hinting: 1\n",
         {},
         look([](DesktopSettings& s) { s.rendering.hinting = true; })},
        {"cursor: sizes that are no size",
         {{"Gtk/CursorThemeSize", -24}},
         "Xcursor.size: -3\n",
         {"", "0"},
         {}},
        {"the caret's blink and the double click",
         {{"Net/CursorBlinkTime", 500}, {"Net/DoubleClickTime", 250}},
         "",
         {},
         look([](DesktopSettings& s) {
             s.caret_blink_time = std::chrono::milliseconds(500);
             s.double_click_time = std::chrono::milliseconds(250);
         })},
        {"no blinking, whatever the blink time says",
         {{"Net/CursorBlink", 0}, {"Net/CursorBlinkTime", 500}},
         "",
         {},
         look([](DesktopSettings& s) { s.caret_blink_time = std::chrono::milliseconds(0); })},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        DesktopSettings got =
            winsys::desktop_settings_from(parse(blob(row.xsettings)), row.resources, row.env);
        // Comparing field by field, not as a whole, lets a failure show which setting went wrong.
        EXPECT_EQ(got.font, row.want.font);
        EXPECT_EQ(got.rendering, row.want.rendering);
        EXPECT_EQ(got.colours, row.want.colours);
        EXPECT_EQ(got.cursor_theme, row.want.cursor_theme);
        EXPECT_EQ(got.cursor_size, row.want.cursor_size);
        // Blinking switched off comes out as a period of 0 ms, even in the row that also gives 500
        // ms.
        EXPECT_EQ(got.caret_blink_time, row.want.caret_blink_time);
        EXPECT_EQ(got.double_click_time, row.want.double_click_time);
    }
}

} // namespace
