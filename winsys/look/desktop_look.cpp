// Following the desktop's look. Only what changed is redone: a new cursor
// theme is the display's own business, a new palette needs only a repaint,
// and a new font or rendering re-measures every window's text first.
#include "winsys/look/desktop_look.h"

#include <glib.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "winsys/core/internal.h"
#include "winsys/look/theme.h"

namespace winsys {

namespace {

// Sizes past this are taken as this: a glyph of thousands of points costs
// the rasteriser seconds and memory for a line no window could show.
constexpr int largest_points = 96;

} // namespace

DesktopSettings const& desktop_look()
{
    static DesktopSettings const none;
    Display* d = has_state() ? state().display.get() : nullptr;
    if (!d)
        return none;
    std::optional<DesktopSettings>& settings = state().look.settings;
    if (!settings)
        settings = d->desktop_settings();
    return *settings;
}

std::chrono::milliseconds caret_blink_time()
{
    using std::chrono::milliseconds;
    milliseconds t = desktop_look().caret_blink_time.value_or(milliseconds(1200));
    if (t <= milliseconds(0))
        return milliseconds(0);
    return std::clamp(t, milliseconds(100), milliseconds(10000));
}

std::chrono::milliseconds double_click_time()
{
    using std::chrono::milliseconds;
    milliseconds t = desktop_look().double_click_time.value_or(milliseconds(400));
    return t > milliseconds(0) ? std::clamp(t, milliseconds(100), milliseconds(5000))
                               : milliseconds(400);
}

PangoFontDescription* desktop_font(std::string const& description)
{
    PangoFontDescription* font = pango_font_description_from_string("Sans 9");
    if (description.empty() ||
        !g_utf8_validate(description.data(), static_cast<gssize>(description.size()), nullptr))
        return font;
    PangoFontDescription* wanted = pango_font_description_from_string(description.c_str());
    if (pango_font_description_get_size(wanted) <= 0)
        pango_font_description_unset_fields(wanted, PANGO_FONT_MASK_SIZE);
    else if (pango_font_description_get_size_is_absolute(wanted))
        pango_font_description_set_absolute_size(wanted,
                                                 std::min(pango_font_description_get_size(wanted),
                                                          largest_points * PANGO_SCALE * 96 / 72));
    else
        pango_font_description_set_size(wanted, std::min(pango_font_description_get_size(wanted),
                                                         largest_points * PANGO_SCALE));
    pango_font_description_merge(font, wanted, TRUE);
    pango_font_description_free(wanted);
    return font;
}

void follow_desktop_settings()
{
    Display* d = has_state() ? state().display.get() : nullptr;
    if (!d)
        return;
    DesktopSettings now = d->desktop_settings();
    DesktopSettings const& was = desktop_look();
    bool text = now.font != was.font || now.rendering != was.rendering;
    bool colours = now.colours != was.colours;
    state().look.settings = std::move(now);
    if (!text && !colours)
        return;
    theme_follows_desktop(text, colours);
    State& s = state();
    std::vector<HWND> windows;
    for (auto const& [hwnd, w] : s.windows)
        windows.push_back(hwnd);
    for (HWND hwnd : windows)
        if (IsWindow(hwnd))
            SendMessage(hwnd, WM_SETTINGCHANGE, 0, 0);
    for (auto const& [id, hwnd] : s.top_levels)
        if (Window* top = find(hwnd))
            invalidate_surface_rect(top, {0, 0, top->content.width(), top->content.height()});
}

} // namespace winsys
