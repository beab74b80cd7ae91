/*
 * Turns theme names and environment strings into settings values. Names are compared by ASCII
 * letters alone, so the result does not depend on the locale. The cursor environment is read as
 * raw text first and checked only when it is laid over the desktop's settings, where an unusable
 * value changes nothing.
 */
#include "winsys/boundary/desktop_names.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace winsys {

namespace {

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A cursor size from the environment: a whole number of pixels, no more
// than any theme draws.
int cursor_size_of(std::string_view s)
{
    int n = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), n);
    // The whole string must be the number: "48" gives 48, while "48px" stops early and gives 0, as
    // do "", "-5" and "300".
    if (error != std::errc() || end != s.data() + s.size() || n <= 0 || n > 256)
        return 0;
    return n;
}

} // namespace

bool same_letters(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

bool ends_with_letters(std::string_view s, std::string_view tail)
{
    // The length test comes first because the subtraction is unsigned and would wrap for a tail
    // longer than s.
    return s.size() >= tail.size() && same_letters(s.substr(s.size() - tail.size()), tail);
}

ColourScheme colour_scheme_of(std::string_view theme, bool prefers_dark, bool high_contrast)
{
    bool dark = prefers_dark || ends_with_letters(theme, "-dark");
    high_contrast = high_contrast || same_letters(theme, "HighContrast");
    // The inverse theme needs its own test, since same_letters compares whole names and
    // "HighContrastInverse" does not match "HighContrast".
    if (same_letters(theme, "HighContrastInverse") || (high_contrast && dark))
        return ColourScheme::high_contrast_inverse;
    if (high_contrast)
        return ColourScheme::high_contrast;
    return dark ? ColourScheme::dark : ColourScheme::light;
}

CursorEnvironment CursorEnvironment::from_process()
{
    CursorEnvironment env;
    if (char const* t = std::getenv("XCURSOR_THEME"))
        env.theme = t;
    if (char const* s = std::getenv("XCURSOR_SIZE"))
        env.size = s;
    return env;
}

void apply_cursor_environment(DesktopSettings& settings, CursorEnvironment const& env)
{
    if (!env.theme.empty())
        settings.cursor_theme = env.theme;
    if (int size = cursor_size_of(env.size))
        settings.cursor_size = size;
}

std::array<char const*, 2> cursor_names(CursorShape shape)
{
    if (shape == CursorShape::ibeam)
        return {"xterm", "text"};
    return {"left_ptr", "default"};
}

} // namespace winsys
