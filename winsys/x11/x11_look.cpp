// Turning XSETTINGS and X resources into the desktop's look.
#include "winsys/x11/x11_look.h"

#include "winsys/boundary/desktop_names.h"
#include "winsys/x11/x11_resources.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace winsys {

namespace {

// The whole string has to be one decimal integer once the spaces around it are gone: " 24 " gives
// 24, while "24px", "+24" and an empty string give nothing.
std::optional<int> number(std::string_view s)
{
    // isspace is undefined for negative values, which a plain char holds for bytes above 127 where
    // it is signed, hence the cast.
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    int v = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), v);
    // A value too large for int comes back as an error, and an end short of the string's end means
    // that something follows the digits.
    if (error != std::errc() || end != s.data() + s.size() || s.empty())
        return std::nullopt;
    return v;
}

// Three outcomes: a word in neither list gives nothing rather than false, so a misspelt value does
// not switch a feature off.
std::optional<bool> boolean(std::string_view s)
{
    for (char const* yes : {"true", "yes", "on", "1"})
        if (same_letters(s, yes))
            return true;
    for (char const* no : {"false", "no", "off", "0"})
        if (same_letters(s, no))
            return false;
    return std::nullopt;
}

std::optional<HintStyle> hint_style(std::string_view s)
{
    struct Name {
        char const* name;
        HintStyle style;
    };
    for (Name n : {Name{"hintnone", HintStyle::none}, Name{"hintslight", HintStyle::slight},
                   Name{"hintmedium", HintStyle::medium}, Name{"hintfull", HintStyle::full}})
        if (same_letters(s, n.name))
            return n.style;
    return std::nullopt;
}

std::optional<SubpixelOrder> subpixel_order(std::string_view s)
{
    struct Name {
        char const* name;
        SubpixelOrder order;
    };
    for (Name n : {Name{"none", SubpixelOrder::none}, Name{"rgb", SubpixelOrder::rgb},
                   Name{"bgr", SubpixelOrder::bgr}, Name{"vrgb", SubpixelOrder::vrgb},
                   Name{"vbgr", SubpixelOrder::vbgr}})
        if (same_letters(s, n.name))
            return n.order;
    return std::nullopt;
}

// XSETTINGS booleans are integers, -1 meaning "the default".
std::optional<bool> setting_boolean(X11Settings::Values const& v, char const* name)
{
    auto it = v.integers.find(name);
    // Any integer but 0 and 1 counts as unset, which lets the caller go on to the X resource.
    if (it == v.integers.end() || (it->second != 0 && it->second != 1))
        return std::nullopt;
    return it->second == 1;
}

// An empty string is treated like a missing one, so it does not stand in the way of a fallback.
std::optional<std::string> setting_string(X11Settings::Values const& v, char const* name)
{
    auto it = v.strings.find(name);
    if (it == v.strings.end() || it->second.empty())
        return std::nullopt;
    return it->second;
}

// A resource that is missing and one that read cannot make sense of end the same way, as nothing.
// T appears only in the return type, so callers have to name it.
template <class T, class F>
std::optional<T> from_resource(X11Resources const& r, char const* name, char const* cls, F read)
{
    if (auto s = r.get(name, cls))
        return read(*s);
    return std::nullopt;
}

template <class T>
std::optional<T> from_string_setting(X11Settings::Values const& v, char const* name,
                                     std::optional<T> (*read)(std::string_view))
{
    if (auto s = setting_string(v, name))
        return read(*s);
    return std::nullopt;
}

} // namespace

// Each field is settled on its own, so one result can mix sources, for example antialiasing from
// XSETTINGS and the hint style from the resources.
DesktopSettings desktop_settings_from(X11Settings::Values const& xs, std::string const& resources,
                                      CursorEnvironment const& env)
{
    X11Resources res(resources);
    DesktopSettings out;
    // The font and the colours come from XSETTINGS alone; no resource is tried for them.
    out.font = setting_string(xs, "Gtk/FontName").value_or("");
    out.colours = colour_scheme_of(
        setting_string(xs, "Net/ThemeName").value_or(""),
        setting_boolean(xs, "Gtk/ApplicationPreferDarkTheme").value_or(false), false);

    FontRendering& r = out.rendering;
    r.antialias = setting_boolean(xs, "Xft/Antialias");
    // This asks whether a value was found, not whether it is true. With Xft/Antialias at 0 and
    // Xft.antialias "true", the result stays false.
    if (!r.antialias)
        r.antialias = from_resource<bool>(res, "Xft.antialias", "Xft.Antialias", boolean);
    r.hinting = setting_boolean(xs, "Xft/Hinting");
    if (!r.hinting)
        r.hinting = from_resource<bool>(res, "Xft.hinting", "Xft.Hinting", boolean);
    r.hint_style = from_string_setting<HintStyle>(xs, "Xft/HintStyle", hint_style);
    // An XSETTINGS name that hint_style does not know also leaves this unset, so the resource gets
    // its turn.
    if (!r.hint_style)
        r.hint_style = from_resource<HintStyle>(res, "Xft.hintstyle", "Xft.Hintstyle", hint_style);
    r.subpixel_order = from_string_setting<SubpixelOrder>(xs, "Xft/RGBA", subpixel_order);
    if (!r.subpixel_order)
        r.subpixel_order =
            from_resource<SubpixelOrder>(res, "Xft.rgba", "Xft.Rgba", subpixel_order);

    if (auto t = setting_string(xs, "Gtk/CursorThemeName"))
        out.cursor_theme = *t;
    else if (auto t = res.get("Xcursor.theme", "Xcursor.Theme"))
        out.cursor_theme = *t;

    // Zero stands for "no size" here, and negative sizes are folded into it, so a single test
    // below covers missing, zero and negative. A setting of -1 becomes 0, and an Xcursor.size of
    // "32" then gives 32.
    auto positive = [](std::optional<int> n) { return n && *n > 0 ? *n : 0; };
    auto it = xs.integers.find("Gtk/CursorThemeSize");
    out.cursor_size =
        positive(it == xs.integers.end() ? std::nullopt : std::optional<int>(it->second));
    if (!out.cursor_size)
        if (auto s = res.get("Xcursor.size", "Xcursor.Size"))
            out.cursor_size = positive(number(*s));
    // This has to come after the theme and size are filled in, since the environment is applied
    // over what the other two sources gave.
    apply_cursor_environment(out, env);

    using std::chrono::milliseconds;
    // An unset optional does not equal false, so only an explicit 0 gets here. It is tested before
    // the blink time, so a time that is also announced cannot turn blinking back on.
    if (setting_boolean(xs, "Net/CursorBlink") == false)
        out.caret_blink_time = milliseconds(0);
    else if (auto it = xs.integers.find("Net/CursorBlinkTime"); it != xs.integers.end())
        out.caret_blink_time = milliseconds(it->second);
    // Without this setting the field keeps the value that DesktopSettings starts with.
    if (auto it = xs.integers.find("Net/DoubleClickTime"); it != xs.integers.end())
        out.double_click_time = milliseconds(it->second);
    return out;
}

} // namespace winsys
